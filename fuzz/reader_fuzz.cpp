// Feeds arbitrary bytes to the strict saved-variables reader. Besides the
// sanitizers' checks it asserts what every returned tree promises: texts are
// valid UTF-8, no map holds a key twice, and nesting stays within the limit.
#include "ui/savedvars/reader.hpp"
#include "ui/text/utf8_text.hpp"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

using namespace quillmark;

void check(bool condition) {
  if (!condition) std::abort();
}

void checkText(std::string_view text) {
  // Decoding never changes valid UTF-8; a guard byte keeps a leading mark in place.
  std::string guarded = "." + std::string(text);
  check(decodeUtf8Text(guarded) == guarded);
}

void checkValue(const SavedValue& value, int level);

void checkMap(const SavedMap& map, int level) {
  std::set<std::string_view> keys;
  for (const auto& [key, value] : map) {
    checkText(key);
    check(keys.insert(key).second);
    checkValue(value, level + 1);
  }
}

void checkValue(const SavedValue& value, int level) {
  check(level <= kMaxSavedDataDepth + 1);
  if (value.isText()) checkText(value.asText());
  if (value.isList()) {
    for (const auto& item : value.asList()) checkValue(item, level + 1);
  }
  if (value.isMap()) checkMap(value.asMap(), level);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    RootMap roots = parseSavedVariables(bytes);
    checkMap(roots, 0);
  } catch (const SavedVariablesError&) {
  }
  return 0;
}
