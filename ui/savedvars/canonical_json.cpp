/*
 * Writes saved values as compact JSON into the caller's buffer. value() dispatches on the kind,
 * lists and maps recurse, and text() and number() write the leaves. Sorted maps order their keys
 * through one reused scratch list per depth. After each list element or map member, maybeFlush()
 * may pass the buffer to the hasher and empty it.
 */
#include "ui/savedvars/canonical_json.hpp"

#include "ui/text/number_text.hpp"
#include "ui/text/utf16_order.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillmark {

namespace {

// Chunks of this size go to the hasher; small enough to stay in cache.
constexpr std::size_t kFlushBytes = 64 * 1024;

// For each byte: 0 when copied as it is, else the letter of its short escape, or
// 'u' for \u00xx.
constexpr auto kEscapes = [] {
  // The table starts zeroed, so every byte from 0x20 up, including each byte of a multi-byte UTF-8
  // sequence, is copied unchanged.
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

}  // namespace

std::string canonicalJson(const SavedValue& value) {
  std::string out;
  JsonTextWriter(out).value(value, KeyOrder::sorted);
  return out;
}

std::string canonicalJson(const RootMap& roots) {
  std::string out;
  JsonTextWriter(out).map(roots, KeyOrder::sorted);
  return out;
}

void JsonTextWriter::value(const SavedValue& value, KeyOrder order) {
  this->value(value, order, 0);
}

void JsonTextWriter::map(const SavedMap& map, KeyOrder order) { this->map(map, order, 0); }

void JsonTextWriter::value(const SavedValue& value, KeyOrder order, std::size_t depth) {
  switch (value.kind()) {
    case SavedValue::Kind::null: out_ += "null"; break;
    case SavedValue::Kind::boolean: out_ += value.asBool() ? "true" : "false"; break;
    case SavedValue::Kind::number: number(value.asNumber()); break;
    case SavedValue::Kind::text: text(value.asText()); break;
    case SavedValue::Kind::list: {
      const SavedList& list = value.asList();
      out_ += '[';
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out_ += ',';
        this->value(list[i], order, depth + 1);
        maybeFlush();
      }
      out_ += ']';
      break;
    }
    // A map value keeps the current depth: the map uses that level's scratch list and passes depth
    // + 1 to its members.
    case SavedValue::Kind::map: map(value.asMap(), order, depth); break;
  }
}

void JsonTextWriter::map(const SavedMap& map, KeyOrder order, std::size_t depth) {
  out_ += '{';
  auto member = [&](const SavedMap::value_type& entry, bool first) {
    if (!first) out_ += ',';
    text(entry.first);
    out_ += ':';
    value(entry.second, order, depth + 1);
    maybeFlush();
  };
  if (order == KeyOrder::entry) {
    for (std::size_t i = 0; i < map.size(); ++i) member(map[i], i == 0);
  } else {
    if (sorted_.size() <= depth) sorted_.resize(depth + 1);
    // Take the scratch list out while its members are written: deeper maps may
    // grow sorted_ and move the lists in it.
    std::vector<const SavedMap::value_type*> keys = std::move(sorted_[depth]);
    // The moved-out list may still hold pointers from an earlier map at this depth; clearing it
    // keeps only its capacity.
    keys.clear();
    for (const auto& entry : map) keys.push_back(&entry);
    // Keys are ordered by UTF-16 code units, not UTF-8 bytes, which is the order the canonical
    // form defines.
    std::sort(keys.begin(), keys.end(),
              [](const auto* a, const auto* b) { return utf16Less(a->first, b->first); });
    for (std::size_t i = 0; i < keys.size(); ++i) member(*keys[i], i == 0);
    sorted_[depth] = std::move(keys);
  }
  out_ += '}';
}

void JsonTextWriter::text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    char escape = kEscapes[byte];
    if (escape == 0) continue;
    out_.append(text.data() + start, i - start);
    start = i + 1;
    out_ += '\\';
    if (escape == 'u') {
      char code[] = {'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out_.append(code, sizeof code);
    } else {
      out_ += escape;
    }
  }
  out_.append(text.data() + start, text.size() - start);
  out_ += '"';
}

void JsonTextWriter::texts(std::span<const std::string_view> texts) {
  out_ += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out_ += ',';
    text(texts[i]);
  }
  out_ += ']';
}

void JsonTextWriter::number(double number) {
  // NaN and the infinities have no JSON form, so they are written as null, as JSON.stringify does.
  if (std::isfinite(number)) {
    appendNumberText(out_, number);
  } else {
    out_ += "null";
  }
}

void JsonTextWriter::maybeFlush() {
  // This is only checked between members, so a chunk can exceed kFlushBytes by one member's text.
  if (sink_ != nullptr && out_.size() >= kFlushBytes) {
    sink_->update(out_);
    out_.clear();
  }
}

void JsonTextWriter::finish() {
  if (sink_ != nullptr) {
    sink_->update(out_);
    out_.clear();
  }
}

}  // namespace quillmark
