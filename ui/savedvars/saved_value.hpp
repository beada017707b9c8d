// SavedValue: one node of the value tree that the strict reader builds from a
// saved-variables file and that the delta format consumes. A node is null, a
// boolean, a number (double), a text, a list, or a map with text keys. A map
// holds no two entries with one key; its entry order carries no meaning for the
// data (consumers that need an order sort the keys), but it is kept as written.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillmark {

class SavedValue;
using SavedList = std::vector<SavedValue>;
using SavedMap = std::vector<std::pair<std::string, SavedValue>>;

// A file reads into a root map: each distinct root name to its value.
using RootMap = SavedMap;

class SavedValue {
 public:
  using Storage = std::variant<std::monostate, bool, double, std::string, SavedList, SavedMap>;

  SavedValue() = default;  // null
  SavedValue(bool b) : data_(b) {}
  SavedValue(double d) : data_(d) {}
  SavedValue(int i) : data_(static_cast<double>(i)) {}
  SavedValue(std::string s) : data_(std::move(s)) {}
  SavedValue(const char* s) : data_(std::string(s)) {}
  SavedValue(SavedList l) : data_(std::move(l)) {}
  SavedValue(SavedMap m) : data_(std::move(m)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
  bool isBool() const { return std::holds_alternative<bool>(data_); }
  bool isNumber() const { return std::holds_alternative<double>(data_); }
  bool isText() const { return std::holds_alternative<std::string>(data_); }
  bool isList() const { return std::holds_alternative<SavedList>(data_); }
  bool isMap() const { return std::holds_alternative<SavedMap>(data_); }

  bool asBool() const { return std::get<bool>(data_); }
  double asNumber() const { return std::get<double>(data_); }
  const std::string& asText() const { return std::get<std::string>(data_); }
  const SavedList& asList() const { return std::get<SavedList>(data_); }
  SavedList& asList() { return std::get<SavedList>(data_); }
  const SavedMap& asMap() const { return std::get<SavedMap>(data_); }
  SavedMap& asMap() { return std::get<SavedMap>(data_); }

  const Storage& storage() const { return data_; }

  friend bool operator==(const SavedValue&, const SavedValue&) = default;

 private:
  Storage data_;
};

// The value under `key` in a map, or nullptr.
const SavedValue* findEntry(const SavedMap& map, std::string_view key);

}  // namespace quillmark
