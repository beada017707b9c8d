// EndlessBody: a route on a LoopbackServer whose answer starts with the bytes
// `first` and then, once the test lets it go on, repeats `more` until the
// client goes away, for tests that end a request while its body is read. It
// tells whether the client closed its end. The route may outlive it: the
// server's thread can still be writing when the test has returned.
#pragma once

#include <chrono>
#include <memory>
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
  void goOn() { state_->goOn.release(); }
  // Whether the server saw the client close its end, within a few seconds.
  bool clientWentAway() { return state_->wentAway.try_acquire_for(std::chrono::seconds(10)); }

 private:
  // Shared with the route.
  struct State {
    std::string first;
    std::string more;
    std::binary_semaphore goOn{0};
    std::binary_semaphore wentAway{0};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quillmark::testing
