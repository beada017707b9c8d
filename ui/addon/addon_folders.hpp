// The addon's folder names in a game folder's AddOns, the patterns that tell its
// own folders and those of its former name, and where AddOns, the staging
// folder and the backup folder of one game folder lie.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

inline constexpr std::string_view kAddonFolder = "Quillmark";
inline constexpr std::string_view kAddonToc = "Quillmark.toc";
inline constexpr std::string_view kWorldFolder = "Quillmark_World";

// `^Quillmark(_[A-Za-z0-9_]+)?$`: the addon's own folders.
bool matchesAddonFolderPattern(std::string_view name);
// `^Fernwright(_[A-Za-z0-9_]+)?$`: folders of the addon under its former name.
bool matchesLegacyFolderPattern(std::string_view name);

struct AddonPaths {
  std::string addOns;
  std::string staging;
  std::string backup;
};

AddonPaths addonPaths(std::string_view gameFolder);

}  // namespace quillmark
