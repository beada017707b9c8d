/*
 * Tells the addon's folders, under its current and former names, apart from other AddOns entries
 * using one shared stem rule. It also builds the three Interface paths of a game folder that
 * staging and swapping work in.
 */
#include "ui/addon/addon_folders.hpp"

#include "ui/text/paths.hpp"

namespace quillmark {

namespace {

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The stem alone, or the stem, an underscore and at least one more word character.
bool matchesStemPattern(std::string_view name, std::string_view stem) {
  if (!name.starts_with(stem)) return false;
  std::string_view rest = name.substr(stem.size());
  if (rest.empty()) return true;
  // A lone trailing underscore is refused, since "Quillmark_" leaves a rest of size 1.
  // "QuillmarkX" fails the underscore test, while "Quillmark_World" passes.
  if (rest.size() < 2 || rest.front() != '_') return false;
  for (char c : rest) {
    if (!isWordCharacter(c)) return false;
  }
  return true;
}

}  // namespace

bool matchesAddonFolderPattern(std::string_view name) {
  return matchesStemPattern(name, "Quillmark");
}

bool matchesLegacyFolderPattern(std::string_view name) {
  return matchesStemPattern(name, "Fernwright");
}

AddonPaths addonPaths(std::string_view gameFolder) {
  return {joinPath(gameFolder, "Interface", "AddOns"),
          joinPath(gameFolder, "Interface", ".quillmark-staging"),
          joinPath(gameFolder, "Interface", ".quillmark-backup")};
}

}  // namespace quillmark
