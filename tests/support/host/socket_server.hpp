// SocketServer: a listener on a free port of 127.0.0.1 that serves each
// connection it accepts on a thread of its own, for test peers that speak HTTP
// over bare sockets (socket_http.hpp). `serve` gets the connection's socket and
// its number (1 for the first accepted, and so on); the socket is closed when
// it returns.
//
// Destruction stops accepting, shuts the open connections down (a read blocked
// in `serve` then ends) and waits for every connection's thread. An owner whose
// `serve` uses its other members declares the SocketServer after them.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillmark::testing {

class SocketServer {
 public:
  using Serve = std::function<void(int socket, int connection)>;

  explicit SocketServer(Serve serve);
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;
  ~SocketServer();

  // "http://127.0.0.1:<port>/" followed by `path`.
  std::string url(std::string_view path = "") const;

 private:
  void accept();
  void run(int socket, int connection);

  const Serve serve_;
  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;  // guards what follows
  std::vector<int> sockets_;
  std::vector<std::thread> connections_;
  bool stopping_ = false;
  std::thread acceptor_;
};

}  // namespace quillmark::testing
