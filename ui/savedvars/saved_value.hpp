// SavedValue: one node of the value tree that the strict reader builds from a
// saved-variables file and that the delta format consumes. A node is null, a
// boolean, a number (double), a text, a list, or a map with text keys. A map
// holds no two entries with one key; its entry order carries no meaning for the
// data (consumers that need an order sort the keys), but it is kept as written.
//
// Files of 20 MiB hold about a million nodes, so a node is 16 bytes and a map
// entry 24: texts are SavedText and lists and maps SavedArray, 8 bytes each.
// Values own everything they hold and copy deeply; a moved-from value is still
// valid (an empty text, list or map).
#pragma once

#include "ui/savedvars/saved_array.hpp"
#include "ui/savedvars/saved_text.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quillmark {

class SavedValue;
using SavedList = SavedArray<SavedValue>;
using SavedMap = SavedArray<std::pair<SavedText, SavedValue>>;

// A file reads into a root map: each distinct root name to its value.
using RootMap = SavedMap;

class SavedValue {
 public:
  using Storage = std::variant<std::monostate, bool, double, SavedText, SavedList, SavedMap>;

  SavedValue() = default;  // null
  SavedValue(bool b) : data_(b) {}
  SavedValue(double d) : data_(d) {}
  SavedValue(int i) : data_(static_cast<double>(i)) {}
  SavedValue(SavedText s) : data_(std::move(s)) {}
  SavedValue(std::string_view s) : data_(SavedText(s)) {}
  SavedValue(const std::string& s) : data_(SavedText(s)) {}
  SavedValue(const char* s) : data_(SavedText(s)) {}
  SavedValue(SavedList l) : data_(std::move(l)) {}
  SavedValue(SavedMap m) : data_(std::move(m)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
  bool isBool() const { return std::holds_alternative<bool>(data_); }
  bool isNumber() const { return std::holds_alternative<double>(data_); }
  bool isText() const { return std::holds_alternative<SavedText>(data_); }
  bool isList() const { return std::holds_alternative<SavedList>(data_); }
  bool isMap() const { return std::holds_alternative<SavedMap>(data_); }

  bool asBool() const { return std::get<bool>(data_); }
  double asNumber() const { return std::get<double>(data_); }
  const SavedText& asText() const { return std::get<SavedText>(data_); }
  SavedText& asText() { return std::get<SavedText>(data_); }
  const SavedList& asList() const { return std::get<SavedList>(data_); }
  SavedList& asList() { return std::get<SavedList>(data_); }
  const SavedMap& asMap() const { return std::get<SavedMap>(data_); }
  SavedMap& asMap() { return std::get<SavedMap>(data_); }

  const Storage& storage() const { return data_; }

  friend bool operator==(const SavedValue&, const SavedValue&) = default;

 private:
  Storage data_;
};

static_assert(sizeof(SavedValue) == 16);
static_assert(sizeof(SavedMap::value_type) == 24);

// The value under `key` in a map, or nullptr.
const SavedValue* findEntry(const SavedMap& map, std::string_view key);

}  // namespace quillmark
