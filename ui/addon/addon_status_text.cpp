/*
 * Maps an addon status record to the sentences the screens show. addonStatusText picks one
 * sentence per state and prefers the record's message or notice where it has one. worldMapLine
 * weighs the record's state and known world folder against the wanted setting, in a fixed order,
 * to pick a tone and text or nothing.
 */
#include "ui/addon/addon_status_text.hpp"

#include <algorithm>
#include <cstdio>

namespace quillmark {

namespace {

constexpr const char* kEllipsis = "\u2026";

std::string versionSuffix(const std::optional<std::string>& version) {
  return version ? " (v" + *version + ")" : "";
}

// With a nonzero total, the share is a whole percent capped at 100, also stored in `percent`: 512
// of 2048 bytes gives "25%". Without a total, `percent` is left as it was and the bytes read as
// megabytes with one decimal, so 1572864 gives "1.5 MB".
std::string progressText(const AddonProgress& progress, std::optional<int>& percent) {
  if (progress.total && *progress.total != 0) {
    auto p = static_cast<int>(std::min<std::int64_t>(progress.received * 100 / *progress.total, 100));
    percent = p;
    return std::to_string(p) + "%";
  }
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.1f",
                static_cast<double>(progress.received) / 1048576.0);
  return std::string(megabytes) + " MB";
}

}  // namespace

std::string addonStatusText(const AddonStatus& status) {
  const std::string& state = status.state;
  if (state == "checking") return std::string("Checking for a new version of the addon") + kEllipsis;
  if (state == "updating") {
    // An installed version means this is an update. Without one it is a first install, whose
    // version is shown only when known.
    if (status.installed) return "Updating the addon to v" + status.latest.value_or("") + kEllipsis;
    return "Installing the addon" + versionSuffix(status.latest) + kEllipsis;
  }
  if (state == "waiting-for-game") {
    return status.message.value_or("Waiting for WoW to close to install v" +
                                   status.latest.value_or("") + ".");
  }
  if (state == "developer") return "This is a developer copy of the addon, so the app leaves it alone.";
  if (state == "error") {
    return status.message.value_or("The addon could not be updated. The app tries again later.");
  }
  if (state == "up-to-date") {
    return status.notice.value_or("Addon is up to date" + versionSuffix(status.installed) + ".");
  }
  return "The addon is checked as soon as your game folder is set.";
}

std::optional<WorldMapLine> worldMapLine(const AddonStatus& status, bool wanted, bool changed,
                                         bool busy) {
  const std::string& state = status.state;
  // A running update touches the world folder when it is wanted or already there. Removal is told
  // first, and a download under way is told apart from the install step by the record's progress.
  if (state == "updating" && (wanted || status.world == true)) {
    WorldMapLine line{"working", "", std::nullopt};
    if (!wanted) line.text = std::string("Removing the world map data") + kEllipsis;
    else if (status.progress) line.text = std::string("Downloading the world map data") + kEllipsis;
    else line.text = std::string("Installing the world map data") + kEllipsis;
    if (status.progress) line.text += " " + progressText(*status.progress, line.percent);
    return line;
  }
  // During a check, a known world folder that differs from the setting may be about to change, so
  // it reads as working rather than as a mismatch.
  if (busy || (state == "checking" && status.world && *status.world != wanted)) {
    return WorldMapLine{"working", std::string("Checking") + kEllipsis, std::nullopt};
  }
  // From here on the record is settled, and an unknown world folder gives no line.
  if (!status.world) return std::nullopt;
  bool present = *status.world;
  if (wanted && present) return WorldMapLine{"done", "Installed.", std::nullopt};
  // An absent, unwanted folder is only worth a line right after the user turned the setting off.
  if (!wanted && !present) {
    if (changed) return WorldMapLine{"done", "Removed.", std::nullopt};
    return std::nullopt;
  }
  // The remaining cases are a mismatch between setting and folder, and the state says why.
  if (state == "error") {
    return WorldMapLine{"error",
                        status.message.value_or(
                            "The world map data could not be changed. The app tries again later."),
                        std::nullopt};
  }
  if (state == "waiting-for-game") return WorldMapLine{"muted", "Waiting for WoW to close.", std::nullopt};
  if (state == "developer") {
    return WorldMapLine{"muted", "Developer copy: the app leaves the addon folders alone.",
                        std::nullopt};
  }
  // Being up to date while a wanted folder is missing means the release had no world data. An
  // unwanted folder that is still there gets no line.
  if (wanted && state == "up-to-date") {
    return WorldMapLine{"muted", "This addon release has no world map data yet.", std::nullopt};
  }
  return std::nullopt;
}

}  // namespace quillmark
