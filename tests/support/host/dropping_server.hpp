// DroppingServer: a plain HTTP/1.1 server on 127.0.0.1 that keeps its
// connections alive and answers every request "200 OK" with the JSON body
// {"answer": <the request's number>}, except one: it reads that request whole
// and then closes the connection without a byte of answer, as a service that
// fails mid-request does. It records every request it read and the connection
// it came on, so a test can tell whether one was sent twice.
//
// It serves on threads of its own until its destruction.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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
  ~DroppingServer();

  // "http://127.0.0.1:<port>/" followed by `path`.
  std::string url(std::string_view path = "") const;

  std::vector<Received> received() const;

 private:
  void accept();
  void serve(int socket, int connection);

  const int dropped_;
  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;  // guards what follows
  std::vector<Received> received_;
  std::vector<int> sockets_;
  std::vector<std::thread> connections_;
  bool stopping_ = false;
  std::thread acceptor_;
};

}  // namespace quillmark::testing
