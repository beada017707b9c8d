// ScriptedFetch: the `fetch` operation for unit tests, answering from a script.
// Each scripted answer serves one request with that method and URL, in the
// order scripted; a request nothing was scripted for fails the test and gets
// no answer. Every request is recorded. Answers come on a later turn of the
// loop. An abort token that has fired means no answer (CancelledError), and a
// body read after it fires fails the same way. Loop thread only; the script
// must outlive the fetch operations it hands out.
#pragma once

#include "ui/ports/fetch.hpp"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillmark::testing {

// A body that the test feeds while the code under test reads it.
class StreamedBody final : public FetchBody {
 public:
  void push(std::string chunk);
  void end();
  // Makes the reading fail, as when the connection drops.
  void fail(const std::string& message);

  Task<std::optional<std::string>> next() override;

 private:
  friend class ScriptedFetch;
  void abortWith(const CancelToken& token);
  void settle();

  std::deque<std::string> chunks_;
  bool ended_ = false;
  std::exception_ptr failure_;
  std::optional<Deferred<std::optional<std::string>>> waiting_;
  CancelToken abort_;
  CancelRegistration onAbort_;
};

// An answer whose body is `body`, read as one chunk.
FetchAnswer answerOf(int status, std::string body = "", FetchHeaders headers = {},
                     std::string statusText = "");

class ScriptedFetch {
 public:
  struct Request {
    std::string url;
    FetchRequest request;
  };
  using Handler = std::function<Task<FetchAnswer>(const Request&)>;

  void answer(const std::string& method, const std::string& url, FetchAnswer answer);
  void answer(const std::string& method, const std::string& url, int status, std::string body = "");
  // The request gets no answer: the fetch fails with `message`.
  void failWith(const std::string& method, const std::string& url, const std::string& message);
  // The request is answered by `handler`, which may take its time.
  void handle(const std::string& method, const std::string& url, Handler handler);

  Fetch fetch();
  const std::vector<Request>& requests() const { return requests_; }
  // How many scripted answers have not been asked for yet.
  std::size_t unused() const;

 private:
  Task<FetchAnswer> serve(std::string url, FetchRequest request);

  std::map<std::string, std::deque<Handler>> script_;  // by "METHOD url"
  std::vector<Request> requests_;
};

}  // namespace quillmark::testing
