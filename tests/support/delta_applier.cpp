/*
 * Gives tests the two sides of the delta exchange over a stored state of SavedValue roots:
 * makeCursor describes the state as a tree of hashes, and applyDelta applies a delta document to
 * it. A delta's root operations run through applyEntries and applyOperation, which call each other
 * down through nested maps, and every mismatch with what is stored throws DeltaRefused with a
 * message naming the path. The document's hashes are checked both before and after, so a delta
 * built from a different state, or one giving a different result, is refused.
 */
#include "tests/support/delta_applier.hpp"

#include "ui/savedvars/delta.hpp"
#include "ui/savedvars/delta_hashes.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillmark::testing {

using nlohmann::json;

namespace {

json nodeOf(const SavedValue& value, std::size_t depth, const CursorShape& shape) {
  // The shape callback picks how each node is described by value and depth; a choice that does not
  // fit the value, such as log for a map, falls back to a plain hash.
  NodeShape chosen = shape(value, depth);
  if (chosen == NodeShape::log && value.isList()) {
    const SavedList& list = value.asList();
    json log = {{"n", list.size()}};
    if (!list.empty()) {
      std::vector<std::string> hashes;
      // Only the last kLogWindow elements are hashed; a list shorter than that has all its
      // elements hashed.
      for (std::size_t i = list.size() - std::min(kLogWindow, list.size()); i < list.size(); ++i) {
        hashes.push_back(valueHash(list[i]));
      }
      log["tail"] = tailHash(hashes);
    }
    return {{"log", log}};
  }
  if (chosen == NodeShape::kids && value.isMap()) {
    json kids = json::object();
    for (const auto& [key, kid] : value.asMap()) kids[key] = nodeOf(kid, depth + 1, shape);
    return {{"kids", kids}};
  }
  return {{"h", valueHash(value)}};
}

[[noreturn]] void refuse(const std::string& why) {
  throw DeltaRefused("The delta does not fit: " + why + ".");
}

const json& member(const json& record, const char* name, const std::string& where) {
  if (!record.is_object() || !record.contains(name)) refuse(where + " lacks " + name);
  return record.at(name);
}

std::size_t countOf(const json& n, const std::string& where) {
  // A negative or fractional JSON number is not stored as unsigned, so it is refused here.
  if (!n.is_number_unsigned()) refuse(where + " holds a count that is not a whole number");
  return n.get<std::size_t>();
}

SavedValue valueOf(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return {};
    case json::value_t::boolean:
      return j.get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      // Every JSON number becomes a double.
      return j.get<double>();
    case json::value_t::string:
      return j.get<std::string>();
    case json::value_t::array: {
      SavedList list;
      for (const auto& element : j) list.push_back(valueOf(element));
      return list;
    }
    case json::value_t::object: {
      SavedMap map;
      // nlohmann::json keeps object keys sorted, so the map's entries come in key order.
      for (auto it = j.begin(); it != j.end(); ++it) map.emplace_back(it.key(), valueOf(*it));
      return map;
    }
    default:
      refuse("a value is not JSON data");
  }
}

SavedMap applyEntries(const SavedMap& stored, const json& ops, const json* del,
                      const std::string& where);

// The value that `op` makes of `stored`, which is null when the stored map lacks the key.
SavedValue applyOperation(const SavedValue* stored, const json& op, const std::string& where) {
  // An operation is an object with one of set, log or kids; only kids may be joined by del.
  if (!op.is_object() || op.size() == 0) refuse(where + " holds no operation");
  if (op.contains("set")) {
    if (op.size() != 1) refuse(where + " mixes set with more");
    return valueOf(op.at("set"));
  }
  // Only set may make a key that is not stored.
  if (stored == nullptr) refuse(where + " is not stored and needs a set");
  if (op.contains("log")) {
    if (op.size() != 1) refuse(where + " mixes log with more");
    if (!stored->isList()) refuse(where + " is not a stored list");
    const json& log = op.at("log");
    const SavedList& list = stored->asList();
    std::size_t n = countOf(member(log, "n", where), where);
    std::size_t drop = countOf(member(log, "drop", where), where);
    const json& add = member(log, "add", where);
    if (n != list.size()) {
      refuse(where + " counts " + std::to_string(n) + " stored elements, not " +
             std::to_string(list.size()));
    }
    if (drop > n) refuse(where + " drops more than is stored");
    if (!add.is_array()) refuse(where + " adds no list");
    // For example, a stored [a, b, c] with n 3, drop 1 and add [d] becomes [b, c, d].
    SavedList result(list.begin() + static_cast<std::ptrdiff_t>(drop), list.end());
    for (const auto& element : add) result.push_back(valueOf(element));
    return result;
  }
  if (op.contains("kids")) {
    if (op.size() > (op.contains("del") ? 2u : 1u)) refuse(where + " mixes kids with more");
    if (!stored->isMap()) refuse(where + " is not a stored map");
    return applyEntries(stored->asMap(), op.at("kids"),
                        op.contains("del") ? &op.at("del") : nullptr, where);
  }
  refuse(where + " holds an unknown operation");
}

SavedMap applyEntries(const SavedMap& stored, const json& ops, const json* del,
                      const std::string& where) {
  if (!ops.is_object()) refuse(where + " holds operations that are not a map");
  SavedMap result = stored;
  // The views point into the keys of result, which stay in place until the deletions below.
  std::unordered_map<std::string_view, std::size_t> position;
  for (std::size_t i = 0; i < result.size(); ++i) {
    position.emplace(std::string_view(result[i].first), i);
  }

  SavedMap added;
  for (auto it = ops.begin(); it != ops.end(); ++it) {
    std::string at = where + "/" + it.key();
    auto found = position.find(it.key());
    if (found == position.end()) {
      // New keys are held back and appended after the deletions, in the order of ops.
      added.emplace_back(it.key(), applyOperation(nullptr, *it, at));
    } else {
      SavedValue& value = result[found->second].second;
      value = applyOperation(&value, *it, at);
    }
  }

  if (del != nullptr) {
    if (!del->is_array() || del->empty()) {
      refuse(where + " holds a deletion list that is not a list of keys");
    }
    std::unordered_set<std::string_view> gone;
    for (const auto& key : *del) {
      if (!key.is_string()) refuse(where + " deletes a key that is not a text");
      const std::string& name = key.get_ref<const std::string&>();
      // Each deleted key must be stored, unchanged by ops and named once; for example, stored {a,
      // b} with ops {c: set 1} and del [a] becomes {b, c}.
      if (!position.contains(name)) refuse(where + " deletes " + name + ", which is not stored");
      if (ops.contains(name)) refuse(where + " both changes and deletes " + name);
      if (!gone.insert(name).second) refuse(where + " deletes " + name + " twice");
    }
    erase_if(result,
             [&](const auto& entry) { return gone.contains(std::string_view(entry.first)); });
  }
  for (auto& entry : added) result.push_back(std::move(entry));
  return result;
}

}  // namespace

json makeCursor(const StoredState& state, const CursorShape& shape) {
  json roots = json::object();
  for (const auto& [name, value] : state.roots) roots[name] = nodeOf(value, 0, shape);
  return {{"format", kDeltaFormat},
          {"base", state.base},
          {"content", contentHash(state.roots)},
          {"roots", roots}};
}

RootMap applyDelta(const StoredState& state, const json& document) {
  const std::string where = "the document";
  // The document must name the format and version 1 and match both the stored base and the hash of
  // the stored roots before anything is applied.
  if (member(document, "format", where) != "quillmark-delta") {
    refuse("the document is not a quillmark-delta document");
  }
  if (member(document, "version", where) != 1) refuse("the document's version is not 1");
  if (member(document, "base", where) != state.base) {
    refuse("the document's base is not the stored state's");
  }
  const std::string stored = contentHash(state.roots);
  if (member(document, "baseContent", where) != stored) {
    refuse("the document's baseContent is not the stored content");
  }
  const json* delRoots = document.contains("delRoots") ? &document.at("delRoots") : nullptr;
  RootMap result = applyEntries(state.roots, member(document, "roots", where), delRoots, "roots");
  // The content hash of the result must equal the document's, so a delta that applies but yields
  // other data is still refused.
  if (member(document, "content", where) != contentHash(result)) {
    refuse("the result's content hash is not the document's content");
  }
  return result;
}

}  // namespace quillmark::testing
