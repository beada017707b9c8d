/*
 * Runs a loopback listener on a port the kernel picks, with an acceptor thread that starts one
 * thread per accepted connection to call the serve function. The mutex guards the open sockets,
 * the connection threads and the stopping flag, which the acceptor, the connection threads and the
 * destructor all touch. The destructor joins the acceptor before it shuts sockets down and joins
 * connection threads, so no thread is added while it walks them.
 */
#include "tests/support/host/socket_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace quillmark::testing {

SocketServer::SocketServer(Serve serve) : serve_(std::move(serve)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port stays 0, so bind takes any free port, and getsockname then reads back which one.
  socklen_t size = sizeof address;
  // A deep queue: a client may open many connections at once.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 128) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("no loopback port is free");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept(); });
}

SocketServer::~SocketServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ::shutdown(listener_, SHUT_RDWR);  // wakes accept()
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
  }
  for (std::thread& connection : connections_) connection.join();
  ::close(listener_);
}

std::string SocketServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
}

void SocketServer::accept() {
  int connection = 0;
  for (;;) {
    int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0 && errno == EINTR) continue;
    if (socket < 0) return;
    std::lock_guard lock(mutex_);
    // A connection that arrives once destruction has begun is closed unserved, so no new thread
    // starts.
    if (stopping_) {
      ::close(socket);
      return;
    }
    sockets_.push_back(socket);
    // Numbers count up from 1 in accept order and are only touched by this thread.
    connections_.emplace_back([this, socket, number = ++connection] { run(socket, number); });
  }
}

void SocketServer::run(int socket, int connection) {
  serve_(socket, connection);
  {
    std::lock_guard lock(mutex_);
    // Removed before close, so the destructor never shuts down a descriptor number the system may
    // already reuse.
    sockets_.erase(std::find(sockets_.begin(), sockets_.end(), socket));
  }
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

}  // namespace quillmark::testing
