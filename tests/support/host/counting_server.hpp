// CountingServer: a plain HTTP/1.1 server on 127.0.0.1 that counts how many
// connections a client holds open to it at once. It reads one request on each
// connection, holds it for `hold` so that a client's requests overlap, then
// answers "200 OK" with the request's target as the body and closes the
// connection. A connection counts as open from its accept until its answer
// begins to go out: the client can open its next one only after that, so the
// count never runs ahead of the client's own.
//
// It serves on a SocketServer until its destruction.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "tests/support/host/socket_server.hpp"

namespace quillmark::testing {

class CountingServer {
 public:
  explicit CountingServer(std::chrono::milliseconds hold);

  // "http://127.0.0.1:<port>/" followed by `path`.
  std::string url(std::string_view path = "") const { return server_.url(path); }

  // The most connections that were open at once so far.
  int mostOpenAtOnce() const;

 private:
  void serve(int socket);

  const std::chrono::milliseconds hold_;
  mutable std::mutex mutex_;
  int open_ = 0;  // guarded by mutex_
  int most_ = 0;  // guarded by mutex_
  SocketServer server_;  // last: its connections use what comes before
};

}  // namespace quillmark::testing
