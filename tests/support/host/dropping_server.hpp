// DroppingServer: a plain HTTP/1.1 server on 127.0.0.1 that keeps its
// connections alive and answers every request "200 OK" with the JSON body
// {"answer": <the request's number>}, except one: it reads that request whole
// and then closes the connection without a byte of answer, as a service that
// fails mid-request does. It records every request it read and the connection
// it came on, so a test can tell whether one was sent twice.
//
// It serves on a SocketServer until its destruction.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/host/socket_server.hpp"

namespace quillmark::testing {

class DroppingServer {
 public:
  struct Received {
    int connection;  // 1 for the first connection accepted, and so on
    std::string method;
    std::string target;
    std::string body;
  };

  // Drops the `dropped`-th request it reads, counted from 1 over every connection.
  explicit DroppingServer(int dropped);
  DroppingServer(const DroppingServer&) = delete;
  DroppingServer& operator=(const DroppingServer&) = delete;

  // "http://127.0.0.1:<port>/" followed by `path`.
  std::string url(std::string_view path = "") const { return server_.url(path); }

  std::vector<Received> received() const;

 private:
  void serve(int socket, int connection);

  const int dropped_;
  mutable std::mutex mutex_;
  std::vector<Received> received_;  // guarded by mutex_
  SocketServer server_;  // last: its connections use what comes before
};

}  // namespace quillmark::testing
