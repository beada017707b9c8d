// SavedValue: one node of the value tree that the strict reader builds from a
// saved-variables file and that the delta format consumes. A node is null, a
// boolean, a number (double), a text, a list, or a map with text keys. A map
// holds no two entries with one key; its entry order carries no meaning for the
// data (consumers that need an order sort the keys), but it is kept as written.
//
// Files of 20 MiB hold about a million nodes, so a node is 16 bytes and a map
// entry 24: texts are SavedText and lists and maps SavedArray, 8 bytes each.
// Values own everything they hold and copy deeply; a moved-from value is still
// valid (an empty text, list or map). A node is a kind and its 8 bytes, so a
// move copies those bytes and empties the source without asking what it holds:
// the reader moves each node a few times on its way into the tree.
#pragma once

#include "ui/savedvars/saved_array.hpp"
#include "ui/savedvars/saved_text.hpp"

#include <cstdint>
#include <cstring>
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
  enum class Kind : std::uint8_t { null, boolean, number, text, list, map };

  SavedValue() noexcept : kind_(Kind::null), number_(0) {}
  SavedValue(bool b) noexcept : kind_(Kind::boolean), boolean_(b) {}
  SavedValue(double d) noexcept : kind_(Kind::number), number_(d) {}
  SavedValue(int i) noexcept : SavedValue(static_cast<double>(i)) {}
  SavedValue(SavedText s) noexcept : kind_(Kind::text), text_(std::move(s)) {}
  SavedValue(std::string_view s) : SavedValue(SavedText(s)) {}
  SavedValue(const std::string& s) : SavedValue(SavedText(s)) {}
  SavedValue(const char* s) : SavedValue(SavedText(s)) {}
  SavedValue(SavedList l) noexcept : kind_(Kind::list), list_(std::move(l)) {}
  SavedValue(SavedMap m) noexcept : kind_(Kind::map), map_(std::move(m)) {}

  SavedValue(const SavedValue& other);
  SavedValue(SavedValue&& other) noexcept {
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof *this);
    other.emptyAfterMove();
  }
  SavedValue& operator=(SavedValue other) noexcept {
    unsigned char held[sizeof *this];
    std::memcpy(held, static_cast<const void*>(this), sizeof *this);
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof *this);
    std::memcpy(static_cast<void*>(&other), held, sizeof *this);
    return *this;
  }
  ~SavedValue() {
    // Numbers, booleans and nil hold no block: one test passes them, without
    // the switch over the kinds that may.
    if (kind_ < Kind::text) return;
    switch (kind_) {
      case Kind::text: text_.~SavedText(); break;
      case Kind::list: list_.~SavedList(); break;
      case Kind::map: map_.~SavedMap(); break;
      default: break;
    }
  }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::null; }
  bool isBool() const { return kind_ == Kind::boolean; }
  bool isNumber() const { return kind_ == Kind::number; }
  bool isText() const { return kind_ == Kind::text; }
  bool isList() const { return kind_ == Kind::list; }
  bool isMap() const { return kind_ == Kind::map; }

  // Asking a node for another kind than its own throws std::bad_variant_access.
  bool asBool() const { return expect(Kind::boolean).boolean_; }
  double asNumber() const { return expect(Kind::number).number_; }
  const SavedText& asText() const { return expect(Kind::text).text_; }
  SavedText& asText() { return expect(Kind::text).text_; }
  const SavedList& asList() const { return expect(Kind::list).list_; }
  SavedList& asList() { return expect(Kind::list).list_; }
  const SavedMap& asMap() const { return expect(Kind::map).map_; }
  SavedMap& asMap() { return expect(Kind::map).map_; }

  friend bool operator==(const SavedValue& a, const SavedValue& b);

 private:
  const SavedValue& expect(Kind kind) const {
    if (kind_ != kind) throw std::bad_variant_access();
    return *this;
  }
  SavedValue& expect(Kind kind) {
    if (kind_ != kind) throw std::bad_variant_access();
    return *this;
  }
  // The source of a move keeps its kind, now empty; its old bytes belong to
  // the new value.
  void emptyAfterMove() noexcept {
    if (kind_ == Kind::text) {
      new (&text_) SavedText();
    } else if (kind_ >= Kind::list) {
      new (&list_) SavedList();
    }
  }

  Kind kind_;
  union {
    bool boolean_;
    double number_;
    SavedText text_;
    SavedList list_;
    SavedMap map_;
  };
};

static_assert(sizeof(SavedValue) == 16);
static_assert(sizeof(SavedMap::value_type) == 24);

// The value under `key` in a map, or nullptr.
const SavedValue* findEntry(const SavedMap& map, std::string_view key);

}  // namespace quillmark
