// HttpService: the host's HTTP client, over libcurl, behind the interface's fetch
// port. One worker thread runs every request through libcurl's multi interface;
// the answer's head, then its body chunk by chunk as it arrives, are handed back
// on the loop thread. A reader that falls behind pauses its transfer once 1 MiB
// waits for it, so a slow reader never fills memory.
//
// A new request's URL must lie in the HTTP grant and is checked before any
// connection is made; a refused request fails like one that got no answer. Any
// status, 4xx and 5xx included, is an answer. Every request runs under the
// service's time limits (HttpLimits): one that outlasts them before its answer
// fails like one that got no answer, and after it fails the read in progress.
// At most kConnectionsPerHost connections to one host are open at a time: a
// request beyond them waits until one is free (its whole-exchange limit counts
// the wait), so that a burst of requests cannot flood the service.
//
// Construct, call and destroy on the loop thread; the loop and the guard must
// outlive the service and its exchanges. Destroying the service ends every
// request still running. A handler still waiting runs within the destructor (and
// must not use the service) with what had come, or else the failure "the HTTP
// client has stopped"; a read made later ends the same way.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/access_guard.hpp"
#include "platform/http_head.hpp"
#include "platform/http_request.hpp"
#include "ui/async/loop.hpp"

namespace quillmark {

namespace detail {
struct HttpTransfer;
class HttpEngine;
}  // namespace detail

// One request and its answer. It lives as long as its handle: destroying the
// handle ends the request like cancel(). Loop thread only.
class HttpExchange {
 public:
  using ReadHandler =
      std::function<void(std::exception_ptr failure, std::optional<std::string> chunk)>;

  HttpExchange() = default;
  HttpExchange(HttpExchange&& other) noexcept = default;
  HttpExchange& operator=(HttpExchange&& other) noexcept;
  ~HttpExchange();

  // Once the answer has come: reads on in its body. `onRead` runs once, later,
  // with the bytes that arrived since the last read, with none at the end of the
  // body (at once for an answer without one), or with the failure when the
  // connection broke off. One read at a time.
  void read(ReadHandler onRead);

  // Ends the request, or the body being read. No handler runs after it, not even
  // one whose result has already come. Throws AccessRefused when cancelling is
  // not granted.
  void cancel();

 private:
  friend class HttpService;
  explicit HttpExchange(std::shared_ptr<detail::HttpTransfer> transfer);
  void end();

  std::shared_ptr<detail::HttpTransfer> transfer_;
};

class HttpService {
 public:
  // Room for the event streams, which hold theirs for as long as they live,
  // beside the requests.
  static constexpr long kConnectionsPerHost = 6;

  // The head of the final answer, or the failure when no answer came.
  using AnswerHandler = std::function<void(std::exception_ptr failure, HttpHead head)>;

  HttpService(Loop& loop, const AccessGuard& guard, HttpLimits limits = {});
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;
  ~HttpService();

  // Starts a request to the absolute `url`. `onAnswer` runs once, later, unless
  // the exchange ends first.
  HttpExchange fetch(const std::string& url, const HttpRequest& request, AnswerHandler onAnswer);

 private:
  Loop& loop_;
  const AccessGuard& guard_;
  const HttpLimits limits_;
  std::shared_ptr<detail::HttpEngine> engine_;
  // Every exchange made, to fail the live ones when the service goes.
  std::vector<std::weak_ptr<detail::HttpTransfer>> transfers_;
};

}  // namespace quillmark
