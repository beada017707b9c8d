#include "tests/support/host/dropping_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "tests/support/host/socket_http.hpp"

namespace quillmark::testing {

DroppingServer::DroppingServer(int dropped) : dropped_(dropped) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("no loopback port is free");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept(); });
}

DroppingServer::~DroppingServer() {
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

std::string DroppingServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
}

std::vector<DroppingServer::Received> DroppingServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void DroppingServer::accept() {
  int connection = 0;
  for (;;) {
    int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0 && errno == EINTR) continue;
    if (socket < 0) return;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(socket);
      return;
    }
    sockets_.push_back(socket);
    connections_.emplace_back([this, socket, number = ++connection] { serve(socket, number); });
  }
}

void DroppingServer::serve(int socket, int connection) {
  std::string buffered;
  while (std::optional<SocketMessage> message = readMessage(socket, buffered)) {
    const std::string& head = message->head;
    const std::size_t methodEnd = head.find(' ');
    const std::size_t targetEnd = head.find(' ', methodEnd + 1);
    std::size_t number = 0;
    {
      std::lock_guard lock(mutex_);
      received_.push_back({connection, head.substr(0, methodEnd),
                           head.substr(methodEnd + 1, targetEnd - methodEnd - 1),
                           std::move(message->body)});
      number = received_.size();
    }
    if (number == static_cast<std::size_t>(dropped_)) break;
    const std::string body = R"({"answer":)" + std::to_string(number) + "}";
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!sendAll(socket, answer)) break;
  }
  {
    std::lock_guard lock(mutex_);
    sockets_.erase(std::find(sockets_.begin(), sockets_.end(), socket));
  }
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

}  // namespace quillmark::testing
