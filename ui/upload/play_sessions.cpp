/*
 * Keeps the play-session record in the settings store and decides, for each write time, whether it
 * continues the stored session. sessionAt chains every decide onto the one asked for before it
 * through last_, a task that waits for that decision and swallows its failure. Each decide
 * therefore reads the record only after the previous one has written it. decide probes the game,
 * reads the record, picks the old id or a new one and writes the record back.
 */
#include "ui/upload/play_sessions.hpp"

#include "ui/text/coding.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace quillmark {

namespace {

constexpr const char* kKey = "playSession";

// Runs to its end without failing, so that a decision waits for the one before
// it whether that succeeded or failed.
Task<void> settled(Task<std::string> decision) {
  try {
    co_await decision;
  } catch (...) {
  }
}

// An already finished task for the first decision, which has nothing to wait for.
Task<void> ready() { co_return; }

}  // namespace

nlohmann::json playSessionJson(const PlaySessionRecord& record) {
  return {{"id", record.id},
          {"lastAt", record.lastAt},
          {"gameRunning", record.gameRunning ? nlohmann::json(*record.gameRunning) : nlohmann::json(nullptr)}};
}

std::optional<PlaySessionRecord> playSessionFromJson(const nlohmann::json& value) {
  if (!value.is_object() || !value.contains("id") || !value.at("id").is_string()) return std::nullopt;
  PlaySessionRecord record;
  record.id = value.at("id").get<std::string>();
  // Outside plus or minus 9.0e15 a double may not hold an integer exactly, so such values,
  // infinities and NaN leave lastAt at 0; a fraction is cut toward zero.
  if (auto lastAt = value.find("lastAt"); lastAt != value.end() && lastAt->is_number()) {
    double ms = lastAt->get<double>();
    if (std::isfinite(ms) && std::fabs(ms) < 9.0e15) record.lastAt = static_cast<std::int64_t>(ms);
  }
  if (auto running = value.find("gameRunning"); running != value.end() && running->is_boolean()) {
    record.gameRunning = running->get<bool>();
  }
  return record;
}

std::string newPlaySessionId() { return base64UrlEncode(randomBytes(16)); }

PlaySessions::PlaySessions(SettingsStore& store, GameProcessProbe& game,
                           std::function<std::string()> newId)
    : store_(store), game_(game), newId_(std::move(newId)) {}

Task<std::string> PlaySessions::sessionAt(std::int64_t writtenAt) {
  // The earlier task is read before last_ is replaced, so the new decision waits for the one asked
  // for just before it.
  Task<void> earlier = last_ ? *last_ : ready();
  Task<std::string> decision = decide(std::move(earlier), writtenAt);
  last_ = settled(decision);
  return decision;
}

Task<std::string> PlaySessions::decide(Task<void> earlier, std::int64_t writtenAt) {
  co_await earlier;
  std::optional<bool> running;
  try {
    running = co_await game_.isRunning();
  } catch (...) {
    running.reset();  // a probe that fails cannot tell
  }
  std::optional<nlohmann::json> stored = co_await store_.get(kKey);
  std::optional<PlaySessionRecord> previous = stored ? playSessionFromJson(*stored) : std::nullopt;
  // An unknown probe result on either side does not count as running. With the stored lastAt at
  // 1,000,000, a write at 2,800,000 is 1,800,000 away and continues; at 2,800,001 it starts a new
  // id unless both probes said running.
  bool continues = previous && (std::llabs(writtenAt - previous->lastAt) <= kPlaySessionGapMs ||
                                (previous->gameRunning == true && running == true));
  PlaySessionRecord next;
  if (continues) {
    next.id = previous->id;
    // A late, older write never moves lastAt back.
    next.lastAt = std::max(writtenAt, previous->lastAt);
  } else {
    next.id = newId_();
    next.lastAt = writtenAt;
  }
  next.gameRunning = running;
  co_await store_.set(kKey, playSessionJson(next));
  co_return next.id;
}

}  // namespace quillmark
