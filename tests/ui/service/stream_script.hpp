// Plays the service's side of an event stream over a ScriptedFetch: every
// connection opened to the stream's URL gets the next scripted answer, and the
// virtual time at which it was asked for is noted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/later.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"

namespace quillmark::testing {

class StreamScript {
 public:
  StreamScript(ScriptedFetch& script, VirtualLoop& loop, std::string method, std::string url)
      : script_(script), loop_(loop), method_(std::move(method)), url_(std::move(url)) {}

  // A 200 answer whose body the test feeds.
  std::shared_ptr<StreamedBody> live() {
    auto body = std::make_shared<StreamedBody>();
    next([body] { return FetchAnswer{200, "OK", {}, body}; });
    return body;
  }
  void status(int status) {
    next([status] { return answerOf(status); });
  }
  void noBody() {
    next([] { return FetchAnswer{200, "OK", {}, nullptr}; });
  }
  void noAnswer() {
    next([]() -> FetchAnswer { throw std::runtime_error("connection refused"); });
  }
  // An answer that never comes (until the connection is cancelled).
  void hanging() {
    script_.handle(method_, url_, [this](const ScriptedFetch::Request&) {
      askedAt_.push_back(loop_.monotonicMs());
      hung_.emplace_back();
      return hung_.back().task();
    });
  }

  const std::vector<std::int64_t>& askedAt() const { return askedAt_; }

  // The requests made to the stream, in order.
  std::vector<FetchRequest> requests() const {
    std::vector<FetchRequest> requests;
    for (const auto& asked : script_.requests()) {
      if (asked.url == url_ && asked.request.method == method_) requests.push_back(asked.request);
    }
    return requests;
  }

 private:
  template <typename Answer>
  void next(Answer answer) {
    script_.handle(method_, url_, [this, answer](const ScriptedFetch::Request&) {
      askedAt_.push_back(loop_.monotonicMs());
      return later(answer);
    });
  }

  ScriptedFetch& script_;
  VirtualLoop& loop_;
  std::string method_;
  std::string url_;
  std::vector<std::int64_t> askedAt_;
  std::vector<Deferred<FetchAnswer>> hung_;
};

}  // namespace quillmark::testing
