/*
 * Keeps a bounded queue of published events and a set of open streams, both guarded by one mutex,
 * with one condition variable to wake waiting streams. publish appends an event under the next id
 * and wakes every waiter. open registers a stream at a starting position; next then blocks until
 * dueText finds events for that stream's audiences, a keep-alive is due, or the stream must end.
 * closeToken, dropAll and shutdown only flag streams and wake them, and close() is what removes a
 * stream from the set.
 */
#include "devservice/event_hub.hpp"

#include "devservice/connection_socket.hpp"

#include <algorithm>

namespace quillmark::devservice {
namespace {

// Past this many events the oldest is dropped first, so a stream further behind than that misses
// those events without being told.
constexpr std::size_t kKeptEvents = 1000;
// How often a waiting stream looks whether its peer is still there.
constexpr std::chrono::milliseconds kPeerCheck{200};

// Builds event-stream framing: each line of data gets its own "data: " line, and a blank line ends
// the event. For example, "a\nb" gives "data: a\ndata: b\n", and "a\n" ends with an empty "data:
// \n".
std::string eventText(std::uint64_t id, bool withId, const std::string& name,
                      const std::string& data) {
  std::string text;
  if (withId) text += "id: " + std::to_string(id) + "\n";
  text += "event: " + name + "\n";
  std::size_t start = 0;
  while (true) {
    std::size_t end = data.find('\n', start);
    // For the last piece end is npos, so end - start is huge and substr takes the rest of the
    // text.
    text += "data: " + data.substr(start, end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return text + "\n";
}

}  // namespace

// Ids start at 1 on a fresh hub, and every event consumes an id; withId only decides whether the
// id is written. Every waiting stream wakes and filters for itself.
std::uint64_t EventHub::publish(const std::string& audience, const std::string& name,
                                const std::string& data, bool withId) {
  std::lock_guard lock(mutex_);
  events_.push_back(Event{++lastId_, audience, name, data, withId});
  if (events_.size() > kKeptEvents) events_.pop_front();
  changed_.notify_all();
  return lastId_;
}

std::shared_ptr<EventHub::Stream> EventHub::open(std::vector<std::string> audiences,
                                                 std::string tokenHash,
                                                 std::optional<std::uint64_t> lastEventId,
                                                 int socket, std::size_t maxStreams) {
  std::lock_guard lock(mutex_);
  // Returns null both at the limit and after shutdown, and the caller answers either one with 503.
  if (streams_.size() >= maxStreams || stopping_) return nullptr;
  auto stream = std::make_shared<Stream>();
  stream->audiences = std::move(audiences);
  stream->tokenHash = std::move(tokenHash);
  stream->socket = socket;
  // An id from before a restart without saved state may lie ahead of ours.
  stream->position = std::min(lastEventId.value_or(lastId_), lastId_);
  streams_.insert(stream);
  return stream;
}

void EventHub::close(const std::shared_ptr<Stream>& stream) {
  std::lock_guard lock(mutex_);
  streams_.erase(stream);
}

// Runs with the mutex held. The position jumps to lastId_ even when nothing matched, so events for
// other audiences are not scanned again.
std::string EventHub::dueText(Stream& stream) const {
  std::string text;
  for (const Event& event : events_) {
    if (event.id <= stream.position) continue;
    bool forStream = std::find(stream.audiences.begin(), stream.audiences.end(),
                               event.audience) != stream.audiences.end();
    if (forStream) text += eventText(event.id, event.withId, event.name, event.data);
  }
  stream.position = lastId_;
  return text;
}

// keepAliveAt is fixed on entry, so the keep-alive counts from this call, not from the last event.
// End conditions are checked before anything else, so a closed stream ends even while the hub is
// silent.
std::optional<std::string> EventHub::next(Stream& stream, std::chrono::milliseconds keepAlive) {
  using Clock = std::chrono::steady_clock;
  const auto keepAliveAt = Clock::now() + keepAlive;
  std::unique_lock lock(mutex_);
  while (true) {
    if (stopping_ || stream.closed || peerHasClosed(stream.socket)) return std::nullopt;
    // While the hub is silent, dueText is not called and the position stays put, so events pile up
    // and are sent once silence ends.
    if (!silent_) {
      std::string text = dueText(stream);
      if (!text.empty()) return text;
      if (Clock::now() >= keepAliveAt) return std::string(":keep-alive\n\n");
    }
    Clock::duration wait = kPeerCheck;
    // Each wait is capped at kPeerCheck, so a vanished peer is noticed within about 200 ms even
    // when nothing is published.
    if (!silent_) wait = std::min<Clock::duration>(wait, keepAliveAt - Clock::now());
    changed_.wait_for(lock, wait);
  }
}

// This only flags matching streams; each one leaves the set when its writer calls close() after
// next returns none.
void EventHub::closeToken(const std::string& tokenHash) {
  std::lock_guard lock(mutex_);
  for (const auto& stream : streams_) {
    if (stream->tokenHash == tokenHash) stream->closed = true;
  }
  changed_.notify_all();
}

void EventHub::dropAll() {
  std::lock_guard lock(mutex_);
  for (const auto& stream : streams_) stream->closed = true;
  changed_.notify_all();
}

void EventHub::setSilent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
  changed_.notify_all();
}

void EventHub::shutdown() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
}

std::size_t EventHub::openCount() const {
  std::lock_guard lock(mutex_);
  return streams_.size();
}

std::uint64_t EventHub::lastId() const {
  std::lock_guard lock(mutex_);
  return lastId_;
}

void EventHub::continueIdsAfter(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  // Uses max, so a lower id never moves the count back.
  lastId_ = std::max(lastId_, id);
}

}  // namespace quillmark::devservice
