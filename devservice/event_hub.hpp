// EventHub: the events the service pushes and the streams that carry them.
// Every event goes to one audience: "app:*" (every app stream), "app:<account
// id>" or "device:<device code>". App events carry increasing ids and are kept
// (the last 1,000), so a stream that reconnects with Last-Event-ID gets what it
// missed. Thread-safe: streams wait in next() on their own worker threads while
// routes publish from others.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillmark::devservice {

class EventHub {
 public:
  // One open event stream. Made by open(), ended with close().
  struct Stream {
    std::vector<std::string> audiences;
    std::string tokenHash;  // the token it was opened with, or empty
    int socket = -1;        // its connection, to notice a peer that left
    std::uint64_t position = 0;
    bool closed = false;
  };

  EventHub() = default;
  EventHub(const EventHub&) = delete;
  EventHub& operator=(const EventHub&) = delete;

  // Records an event and wakes the streams it is for. `withId` writes its id.
  std::uint64_t publish(const std::string& audience, const std::string& name,
                        const std::string& data, bool withId);

  // A new stream that first gets the kept events after `lastEventId`; none when
  // `maxStreams` are open already.
  std::shared_ptr<Stream> open(std::vector<std::string> audiences, std::string tokenHash,
                               std::optional<std::uint64_t> lastEventId, int socket,
                               std::size_t maxStreams);
  void close(const std::shared_ptr<Stream>& stream);

  // Waits for the text the stream writes next: its due events, else a comment
  // after `keepAlive` without any. None when the stream is to end: closed by
  // the service, dropped, its peer gone, or the hub shut down. While the hub is
  // silent it writes nothing at all and keeps the events for later.
  std::optional<std::string> next(Stream& stream, std::chrono::milliseconds keepAlive);

  void closeToken(const std::string& tokenHash);
  void dropAll();
  void setSilent(bool silent);
  void shutdown();

  std::size_t openCount() const;
  std::uint64_t lastId() const;
  // Continues the ids after a restart, so that ids never repeat.
  void continueIdsAfter(std::uint64_t id);

 private:
  struct Event {
    std::uint64_t id;
    std::string audience;
    std::string name;
    std::string data;
    bool withId;
  };

  std::string dueText(Stream& stream) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Event> events_;
  std::set<std::shared_ptr<Stream>> streams_;
  std::uint64_t lastId_ = 0;
  bool silent_ = false;
  bool stopping_ = false;
};

}  // namespace quillmark::devservice
