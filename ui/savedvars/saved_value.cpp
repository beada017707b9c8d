#include "ui/savedvars/saved_value.hpp"

namespace quillmark {

const SavedValue* findEntry(const SavedMap& map, std::string_view key) {
  for (const auto& [name, value] : map) {
    if (name == key) return &value;
  }
  return nullptr;
}

}  // namespace quillmark
