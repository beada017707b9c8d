/*
 * Writes the delta operation that turns the service's stored value into the current one by walking
 * a SavedValue alongside its cursor node. DiffWriter appends straight to a caller's string. diff
 * picks the node kind and hands off to hashNode, logNode or kidsNode. kidsNode goes back through
 * entries, which calls diff for each key that has a node. A branch that finds no change truncates
 * the output to where it began, so an unchanged value appends nothing.
 */
#include "ui/savedvars/delta_diff.hpp"

#include "ui/savedvars/canonical_json.hpp"
#include "ui/savedvars/delta_hashes.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <stdexcept>
#include <unordered_set>

namespace quillmark {

using nlohmann::json;

namespace {

// Gives null rather than throwing for a non-object record or an absent member; a member that is
// present but null is still returned.
const json* findMember(const json& record, const char* name) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(name);
  return it == record.end() ? nullptr : &*it;
}

// Accepts an unsigned count, a non-negative signed count or a whole float: 5.0 gives 5, while -1
// or 2.5 throws. The 2^64 bound keeps the cast in range.
std::uint64_t countOf(const json& n) {
  if (n.is_number_unsigned()) return n.get<std::uint64_t>();
  if (n.is_number_integer() && n.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(n.get<std::int64_t>());
  }
  if (n.is_number_float()) {
    double d = n.get<double>();
    if (d >= 0 && d < 0x1p64 && d == std::floor(d)) return static_cast<std::uint64_t>(d);
  }
  throw std::runtime_error("the cursor's log count is not a whole number");
}

class DiffWriter {
 public:
  explicit DiffWriter(std::string& out) : out_(out), json_(out) {}

  // Appends the operation for `value` against `node`; false (nothing appended) for none.
  bool diff(const SavedValue& value, const json& node) {
    // The `h` member is tested first, so a node carrying both `h` and `log` is handled as a hash
    // node.
    if (const json* h = findMember(node, "h")) return hashNode(value, *h);
    if (findMember(node, "log") != nullptr) return logNode(value, node);
    return kidsNode(value, node);
  }

  std::vector<std::string_view> entries(const SavedMap& map, const json& nodes) {
    std::size_t matched = 0;
    bool first = true;
    for (const auto& [key, value] : map) {
      // The length before this entry lets an unchanged entry be rolled back together with its
      // comma, key and colon; `first` then stays as it was.
      std::size_t before = out_.size();
      if (!first) out_ += ',';
      json_.text(key);
      out_ += ':';
      auto it = nodes.find(std::string_view(key));
      // Keys whose node is null still count as matched, so they are never reported as missing.
      if (it != nodes.end()) ++matched;
      if (it != nodes.end() && !it->is_null()) {
        if (!diff(value, *it)) {
          out_.resize(before);
          continue;
        }
      } else {
        set(value);
      }
      first = false;
    }
    std::vector<std::string_view> missing;
    if (matched == nodes.size()) return missing;  // every stored key is still there
    // Object keys are unique, so a shortfall in `matched` means some stored keys are absent from
    // the map; a set of the map's keys finds them.
    std::unordered_set<std::string_view> present;
    present.reserve(map.size());
    for (const auto& entry : map) present.insert(std::string_view(entry.first));
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
      if (!present.contains(it.key())) missing.push_back(it.key());
    }
    return missing;
  }

 private:
  void set(const SavedValue& value) {
    out_ += "{\"set\":";
    json_.value(value, KeyOrder::entry);
    out_ += '}';
  }

  bool hashNode(const SavedValue& value, const json& h) {
    // A hash that is not text, or that differs, gives a full set; only equal text means unchanged.
    if (h.is_string() && h.get_ref<const std::string&>() == valueHash(value)) return false;
    set(value);
    return true;
  }

  bool logNode(const SavedValue& value, const json& node) {
    if (!value.isList()) {
      set(value);
      return true;
    }
    const json& log = requiredMember(node, "log");
    // The log record and its `n` must exist; a count that is not whole throws through countOf.
    const std::uint64_t n = countOf(requiredMember(log, "n"));
    const SavedList& list = value.asList();
    // With nothing stored, the whole list is written as a log with n 0 and drop 0; an empty list
    // counts as unchanged.
    if (n == 0) {
      if (list.empty()) return false;
      appendLog(0, 0, list, 0);
      return true;
    }
    const json* tail = findMember(log, "tail");
    // Without a non-empty tail hash the stored tail cannot be located, so the value is replaced
    // whole.
    if (tail == nullptr || !tail->is_string() || tail->get_ref<const std::string&>().empty()) {
      set(value);
      return true;
    }
    const std::string& wanted = tail->get_ref<const std::string&>();

    // Slide the window down from the highest position, hashing each element once
    // and only as the window reaches it: a list that grew at its end matches at once.
    const std::size_t a = static_cast<std::size_t>(std::min<std::uint64_t>(kLogWindow, n));
    // The highest end position the stored tail can have in the list: n 10 with a list of 7 gives
    // 7. If top is below a, the loop never runs and the value is set.
    const std::size_t top = static_cast<std::size_t>(std::min<std::uint64_t>(n, list.size()));
    std::array<std::string, kLogWindow> window;  // hashes of positions c-a .. c-1
    // a is at least 1 here because n > 0, so c − a never underflows and the loop ends at c == a.
    for (std::size_t c = top; c >= a; --c) {
      if (c == top) {
        for (std::size_t i = 0; i < a; ++i) window[i] = valueHash(list[c - a + i]);
      } else {
        // Moves each hash one slot up, dropping the last, then hashes the element that just
        // entered at slot 0.
        std::move_backward(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(a - 1),
                           window.begin() + static_cast<std::ptrdiff_t>(a));
        window[0] = valueHash(list[c - a]);
      }
      if (tailHash(std::span(window.data(), a)) != wanted) continue;
      // An unchanged list matches at c equal to both n and its size: n 10, size 10, match at 10
      // gives no operation.
      if (c == list.size() && c == n) return false;
      // Writes drop n − c and adds the list from c on: n 10 with a list of 12 matching at c 10
      // gives drop 0 and two added elements.
      appendLog(n, n - c, list, c);
      return true;
    }
    set(value);
    return true;
  }

  bool kidsNode(const SavedValue& value, const json& node) {
    if (!value.isMap()) {
      set(value);
      return true;
    }
    const json& kids = requiredMember(node, "kids");
    // An absent or null `kids` already threw in requiredMember; this rejects any other non-object.
    if (!kids.is_object()) throw std::runtime_error("the cursor's kids are not a map");
    const std::size_t start = out_.size();
    out_ += "{\"kids\":{";
    const std::size_t opsStart = out_.size();
    std::vector<std::string_view> missing = entries(value.asMap(), kids);
    // No entry operation and no missing key means the map equals the stored one, so the whole
    // `{"kids":{` prefix is removed.
    if (out_.size() == opsStart && missing.empty()) {
      out_.resize(start);
      return false;
    }
    out_ += '}';
    if (!missing.empty()) {
      out_ += ",\"del\":";
      json_.texts(missing);
    }
    out_ += '}';
    return true;
  }

  void appendLog(std::uint64_t n, std::uint64_t drop, const SavedList& list, std::size_t from) {
    out_ += "{\"log\":{\"n\":";
    appendCount(n);
    out_ += ",\"drop\":";
    appendCount(drop);
    out_ += ",\"add\":[";
    for (std::size_t i = from; i < list.size(); ++i) {
      if (i > from) out_ += ',';
      json_.value(list[i], KeyOrder::entry);
    }
    out_ += "]}}";
  }

  void appendCount(std::uint64_t count) {
    // 24 characters hold the 20 digits of any 64-bit count, so to_chars cannot run out of room.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, count);
    out_.append(digits, result.ptr);
  }

  std::string& out_;
  JsonTextWriter json_;
};

}  // namespace

const json& requiredMember(const json& record, const char* name) {
  const json* member = findMember(record, name);
  // A null member counts as missing, just like an absent one.
  if (member == nullptr || member->is_null()) {
    throw std::runtime_error(std::string("the cursor lacks its member ") + name);
  }
  return *member;
}

std::optional<std::string> diffNode(const SavedValue& value, const json& node) {
  std::string out;
  // An unchanged value gives none instead of empty text.
  if (!DiffWriter(out).diff(value, node)) return std::nullopt;
  return out;
}

std::vector<std::string_view> appendEntryOperations(std::string& out, const SavedMap& map,
                                                    const json& nodes) {
  // Writes no enclosing braces; the caller frames the entries and handles the returned missing
  // keys.
  return DiffWriter(out).entries(map, nodes);
}

}  // namespace quillmark
