#include "host/host_fetch.hpp"

#include <stdexcept>
#include <utility>

namespace quillmark {

namespace {

// An answer's body as the exchange delivers it, under the request's abort token.
class HostFetchBody final : public FetchBody {
 public:
  HostFetchBody(HttpExchange exchange, CancelToken abort)
      : abort_(std::move(abort)), exchange_(std::move(exchange)) {
    onAbort_ = abort_.onCancel([this] { aborted(); });
  }

  Task<std::optional<std::string>> next() override {
    if (abort_.cancelled()) {
      return failedTask<std::optional<std::string>>(std::make_exception_ptr(CancelledError()));
    }
    if (waiting_) throw std::logic_error("a body is read one chunk at a time");
    Deferred<std::optional<std::string>> chunk;
    waiting_ = chunk;
    exchange_.read([this](std::exception_ptr failure, std::optional<std::string> bytes) {
      if (!waiting_) return;  // aborted already
      Deferred<std::optional<std::string>> waiting = *waiting_;
      waiting_.reset();
      if (failure) {
        waiting.reject(failure);
      } else {
        waiting.resolve(std::move(bytes));
      }
    });
    return chunk.task();
  }

 private:
  // The waiting read fails first, whatever cancelling the exchange does.
  void aborted() {
    if (waiting_) {
      Deferred<std::optional<std::string>> waiting = *waiting_;
      waiting_.reset();
      waiting.reject(std::make_exception_ptr(CancelledError()));
    }
    exchange_.cancel();
  }

  std::optional<Deferred<std::optional<std::string>>> waiting_;
  CancelToken abort_;
  CancelRegistration onAbort_;
  // Last, so that it goes first: no read handler runs on a body being destroyed.
  HttpExchange exchange_;
};

HttpRequest httpRequestOf(FetchRequest& request) {
  return HttpRequest{std::move(request.method), std::move(request.headers),
                     std::move(request.body), request.bounded};
}

Task<FetchAnswer> fetchThrough(HttpService& http, std::string url, FetchRequest request) {
  if (request.abort.cancelled()) throw CancelledError();
  CancelToken abort = request.abort;
  Deferred<HttpHead> answered;
  HttpExchange exchange = http.fetch(url, httpRequestOf(request),
                                     [answered](std::exception_ptr failure, HttpHead head) {
                                       if (failure) {
                                         answered.reject(failure);
                                       } else {
                                         answered.resolve(std::move(head));
                                       }
                                     });
  // The frame's own copy settles the answer when the token fires. It is lent to
  // the await, so an exchange that lets go of its handler unsettled fails the
  // fetch rather than leaving it waiting for good.
  CancelRegistration onAbort = abort.onCancel([&exchange, &answered] {
    answered.reject(std::make_exception_ptr(CancelledError()));
    exchange.cancel();
  });
  HttpHead head = co_await answered;
  onAbort = CancelRegistration();

  FetchAnswer answer{head.status, std::move(head.reason), {}, nullptr};
  for (auto& [name, value] : head.headers) answer.headers.add(std::move(name), std::move(value));
  if (head.hasBody) answer.body = std::make_shared<HostFetchBody>(std::move(exchange), abort);
  co_return answer;
}

}  // namespace

Fetch hostFetch(HttpService& http) {
  return [&http](std::string url, FetchRequest request) {
    return fetchThrough(http, std::move(url), std::move(request));
  };
}

}  // namespace quillmark
