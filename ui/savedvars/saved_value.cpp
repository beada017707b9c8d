/*
 * Deep copy, equality and key lookup for SavedValue nodes, each switching on the node's kind so
 * that only the active union member is read or built.
 */
#include "ui/savedvars/saved_value.hpp"

namespace quillmark {

// number_ is the active member at first; the text, list and map cases then build their member in
// place with placement new, since the union holds no object of those types yet.
SavedValue::SavedValue(const SavedValue& other) : kind_(other.kind_), number_(0) {
  switch (kind_) {
    case Kind::null: break;
    case Kind::boolean: boolean_ = other.boolean_; break;
    case Kind::number: number_ = other.number_; break;
    case Kind::text: new (&text_) SavedText(other.text_); break;
    case Kind::list: new (&list_) SavedList(other.list_); break;
    case Kind::map: new (&map_) SavedMap(other.map_); break;
  }
}

bool operator==(const SavedValue& a, const SavedValue& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case SavedValue::Kind::null: return true;
    case SavedValue::Kind::boolean: return a.boolean_ == b.boolean_;
    case SavedValue::Kind::number: return a.number_ == b.number_;
    case SavedValue::Kind::text: return a.text_ == b.text_;
    case SavedValue::Kind::list: return a.list_ == b.list_;
    case SavedValue::Kind::map: return a.map_ == b.map_;
  }
  return false;
}

// A linear scan in stored order; since a map holds no two entries with one key, the first match is
// the only one.
const SavedValue* findEntry(const SavedMap& map, std::string_view key) {
  for (const auto& [name, value] : map) {
    if (name == key) return &value;
  }
  return nullptr;
}

}  // namespace quillmark
