// The addon status record an addon updater publishes for the screens: its
// state, the installed and latest versions, the reason or wait sentence, the
// notice of an install, the download's progress and whether the world map
// data folder is there. Records are replaced whole, never changed in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark {

struct AddonProgress {
  std::int64_t received = 0;
  std::optional<std::int64_t> total;

  bool operator==(const AddonProgress&) const = default;
};

struct AddonStatus {
  // "unknown", "checking", "updating", "waiting-for-game", "developer", "error"
  // or "up-to-date".
  std::string state = "unknown";
  std::optional<std::string> installed;
  std::optional<std::string> latest;
  std::optional<std::string> message;
  std::optional<std::string> notice;
  std::optional<AddonProgress> progress;
  std::optional<bool> world;  // none when the test failed

  bool operator==(const AddonStatus&) const = default;
};

}  // namespace quillmark
