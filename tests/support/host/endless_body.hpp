// EndlessBody: a route on a LoopbackServer whose answer starts with the bytes
// `first` and then, once the test lets it go on, repeats `more` until the
// client goes away, for tests that end a request while its body is read. It
// tells whether the client closed its end.
#pragma once

#include <chrono>
#include <semaphore>
#include <string>

#include "tests/support/host/loopback_server.hpp"

namespace quillmark::testing {

class EndlessBody {
 public:
  // Serves GET `path`; add it before the server starts.
  EndlessBody(LoopbackServer& server, const std::string& path, std::string first = "first",
              std::string more = "more more more..");

  // Lets the body go on after its first bytes.
  void goOn() { goOn_.release(); }
  // Whether the server saw the client close its end, within a few seconds.
  bool clientWentAway() { return wentAway_.try_acquire_for(std::chrono::seconds(10)); }

 private:
  std::string first_;
  std::string more_;
  std::binary_semaphore goOn_{0};
  std::binary_semaphore wentAway_{0};
};

}  // namespace quillmark::testing
