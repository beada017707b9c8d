/*
 * Counts deaths in a sliding one-minute window and gives up once kDeaths fall within it; after
 * that, every call returns false.
 */
#include "platform/reload_limit.hpp"

namespace quillmark {

bool ReloadLimit::died(Clock::time_point at) {
  if (gaveUp_) return false;
  while (!recent_.empty() && at - recent_.front() >= kWithin) recent_.pop_front();
  recent_.push_back(at);
  gaveUp_ = static_cast<int>(recent_.size()) >= kDeaths;
  return !gaveUp_;
}

}  // namespace quillmark
