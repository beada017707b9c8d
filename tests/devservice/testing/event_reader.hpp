// Reads one event stream of the service on a thread of its own and keeps what
// arrives, so that a test can wait for a piece of text or for the end. Waits
// are bounded by a few seconds of real time: they wait for the network, never
// for a product timer.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quillmark::devservice::testing {

class EventReader {
 public:
  // GET `path`, or POST it with a JSON `body` when one is given.
  EventReader(int port, const std::string& path, httplib::Headers headers,
              const std::string& body = "");
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;
  ~EventReader();

  // The answer's status once it came; 0 when the connection failed.
  int status();
  // True once the text received holds `needle`, `times` times.
  bool waitFor(const std::string& needle, int times = 1);
  // True once the service has ended the stream.
  bool waitForEnd();
  std::string text() const;

 private:
  template <typename Done>
  bool waitUntil(Done done);

  httplib::Client client_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  int status_ = -1;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace quillmark::devservice::testing
