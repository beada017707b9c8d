/*
 * Serves fetch requests from a script of handlers queued under "METHOD url". serve records each
 * request, takes the first handler for its key, and waits for that handler's answer or the abort
 * token, whichever comes first. A PendingBody from answerOf is replaced by a FixedBody bound to
 * the request's token; a StreamedBody is tied to it. StreamedBody holds at most one waiting reader
 * and settles it from pushed chunks, end or failure.
 */
#include "tests/support/scripted_fetch.hpp"

#include "tests/support/later.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmark::testing {

namespace {

// A body read from memory, which honours the request's abort token.
class FixedBody final : public FetchBody {
 public:
  FixedBody(std::string bytes, CancelToken abort) : bytes_(std::move(bytes)), abort_(std::move(abort)) {}

  Task<std::optional<std::string>> next() override {
    return later([this]() -> std::optional<std::string> {
      // Cancellation is checked when the posted work runs, so aborting after next is called but
      // before that turn still fails the read.
      if (abort_.cancelled()) throw CancelledError();
      if (done_) return std::nullopt;
      done_ = true;
      // An empty body ends at once without giving an empty chunk.
      if (bytes_.empty()) return std::nullopt;
      // The whole body is one chunk; the following read gives the end.
      return bytes_;
    });
  }

 private:
  std::string bytes_;
  CancelToken abort_;
  bool done_ = false;
};

// Holds the bytes of an answer until it is served, when its body is made with
// the request's abort token.
class PendingBody final : public FetchBody {
 public:
  explicit PendingBody(std::string text) : bytes(std::move(text)) {}
  // Only a carrier for bytes: serve replaces it before the code under test can read it.
  Task<std::optional<std::string>> next() override { throw std::logic_error("not served yet"); }
  std::string bytes;
};

}  // namespace

// StreamedBody ----------------------------------------------------------------------

void StreamedBody::push(std::string chunk) {
  chunks_.push_back(std::move(chunk));
  // A reader already waiting gets this chunk now; otherwise it queues for the next read.
  settle();
}

void StreamedBody::end() {
  ended_ = true;
  settle();
}

void StreamedBody::fail(const std::string& message) {
  failure_ = std::make_exception_ptr(std::runtime_error(message));
  settle();
}

void StreamedBody::abortWith(const CancelToken& token) {
  abort_ = token;
  onAbort_ = token.onCancel([this] {
    // A failure set by fail is kept rather than replaced by the cancellation.
    if (!failure_) failure_ = std::make_exception_ptr(CancelledError());
    settle();
  });
}

Task<std::optional<std::string>> StreamedBody::next() {
  Deferred<std::optional<std::string>> deferred;
  // A second next before the first is settled replaces the waiting deferred; only one reader is
  // served.
  waiting_ = deferred;
  settle();
  return deferred.task();
}

void StreamedBody::settle() {
  // With nobody waiting, pushed chunks, end and failure just stay recorded.
  if (!waiting_) return;
  Deferred<std::optional<std::string>> waiting = *waiting_;
  // Failure comes first, so after fail chunks not yet read are dropped; end is reported only once
  // every chunk has been read.
  if (failure_) {
    // waiting_ is cleared before the reader is settled, so a next made while settling finds no
    // stale waiter.
    waiting_.reset();
    waiting.reject(failure_);
  } else if (!chunks_.empty()) {
    waiting_.reset();
    std::string chunk = std::move(chunks_.front());
    chunks_.pop_front();
    waiting.resolve(std::move(chunk));
  } else if (ended_) {
    waiting_.reset();
    waiting.resolve(std::nullopt);
  }
}

// ScriptedFetch ----------------------------------------------------------------------

FetchAnswer answerOf(int status, std::string body, FetchHeaders headers, std::string statusText) {
  // The PendingBody only carries the bytes until serve binds them to a request's abort token.
  return FetchAnswer{status, std::move(statusText), std::move(headers),
                     std::make_shared<PendingBody>(std::move(body))};
}

void ScriptedFetch::answer(const std::string& method, const std::string& url, FetchAnswer answer) {
  // Each serving copies the same answer, so its body pointer is shared until serve replaces a
  // PendingBody with a fresh FixedBody.
  handle(method, url, [answer](const Request&) { return later([answer] { return answer; }); });
}

void ScriptedFetch::answer(const std::string& method, const std::string& url, int status,
                           std::string body) {
  answer(method, url, answerOf(status, std::move(body)));
}

void ScriptedFetch::failWith(const std::string& method, const std::string& url,
                             const std::string& message) {
  handle(method, url, [message](const Request&) {
    return later([message]() -> FetchAnswer { throw std::runtime_error(message); });
  });
}

void ScriptedFetch::handle(const std::string& method, const std::string& url, Handler handler) {
  // Handlers for one key queue in the order scripted, e.g. two answers for "GET /items" serve the
  // first two such requests.
  script_[method + " " + url].push_back(std::move(handler));
}

Fetch ScriptedFetch::fetch() {
  return [this](std::string url, FetchRequest request) {
    return serve(std::move(url), std::move(request));
  };
}

std::size_t ScriptedFetch::unused() const {
  std::size_t count = 0;
  // Counts the handlers still queued over all keys.
  for (const auto& [key, handlers] : script_) count += handlers.size();
  return count;
}

namespace {

Task<void> relay(Task<FetchAnswer> answer, Deferred<FetchAnswer> outcome) {
  try {
    outcome.resolve(co_await answer);
  } catch (...) {
    outcome.reject(std::current_exception());
  }
}

}  // namespace

Task<FetchAnswer> ScriptedFetch::serve(std::string url, FetchRequest request) {
  // Recorded before any check, so requests that are refused or unscripted also appear in
  // requests().
  requests_.push_back(Request{url, request});
  Request asked = requests_.back();
  // An already-fired token fails the fetch before any handler is taken from the script.
  if (request.abort.cancelled()) throw CancelledError();
  auto it = script_.find(request.method + " " + url);
  if (it == script_.end() || it->second.empty()) {
    // Marks the test failed but lets it go on; the throw then fails this fetch.
    ADD_FAILURE() << "nothing scripted for " << request.method << " " << url;
    throw std::runtime_error("nothing scripted for " + request.method + " " + url);
  }
  Handler handler = std::move(it->second.front());
  it->second.pop_front();

  // The abort token ends the wait for an answer at once.
  Deferred<FetchAnswer> outcome;
  // The registration lives until serve finishes, so an abort while the handler is still working
  // rejects the outcome at once.
  CancelRegistration onAbort = request.abort.onCancel(
      [outcome] { outcome.reject(std::make_exception_ptr(CancelledError())); });
  relay(handler(asked), outcome).detach();
  FetchAnswer answer = co_await outcome.task();

  // The body is read under the same token.
  if (auto* pending = dynamic_cast<PendingBody*>(answer.body.get())) {
    // A fresh FixedBody per request, reading under this request's token.
    answer.body = std::make_shared<FixedBody>(pending->bytes, request.abort);
  } else if (auto* streamed = dynamic_cast<StreamedBody*>(answer.body.get())) {
    streamed->abortWith(request.abort);
  }
  co_return answer;
}

}  // namespace quillmark::testing
