// PlaySessions: the keeper of play-session ids. Every upload carries the id of
// the play session in which the game wrote the file: a write time within 30
// minutes of the last one given to the current id (either side, inclusive), or
// a game that has kept running since the last decision, continues the session;
// anything else starts a new one. The current id is kept under the settings key
// "playSession", so that a restart continues it.
//
// Decisions run strictly one after another in call order, each reading and
// writing the stored record, so two uploads never interleave on it. Loop thread
// only; the store and the probe must outlive the keeper's operations.
#pragma once

#include "ui/async/task.hpp"
#include "ui/ports/game_process_probe.hpp"
#include "ui/ports/settings_store.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillmark {

inline constexpr std::int64_t kPlaySessionGapMs = 1'800'000;

struct PlaySessionRecord {
  std::string id;
  std::int64_t lastAt = 0;
  std::optional<bool> gameRunning;  // none when the probe could not tell
  friend bool operator==(const PlaySessionRecord&, const PlaySessionRecord&) = default;
};

nlohmann::json playSessionJson(const PlaySessionRecord& record);
// Tolerant: none unless the value is an object with a text `id`; a wrongly
// typed `lastAt` or `gameRunning` takes 0 or none.
std::optional<PlaySessionRecord> playSessionFromJson(const nlohmann::json& value);

// 16 random bytes as unpadded base64url: 22 characters.
std::string newPlaySessionId();

class PlaySessions {
 public:
  PlaySessions(SettingsStore& store, GameProcessProbe& game,
               std::function<std::string()> newId = newPlaySessionId);
  PlaySessions(const PlaySessions&) = delete;
  PlaySessions& operator=(const PlaySessions&) = delete;

  // The id for a write time in ms since the epoch. Fails only when the store does.
  Task<std::string> sessionAt(std::int64_t writtenAt);

 private:
  Task<std::string> decide(Task<void> earlier, std::int64_t writtenAt);

  SettingsStore& store_;
  GameProcessProbe& game_;
  std::function<std::string()> newId_;
  // The last decision asked for; each new one waits for it first.
  std::optional<Task<void>> last_;
};

}  // namespace quillmark
