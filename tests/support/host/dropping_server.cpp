/*
 * Each connection runs serve, which reads requests one after another on the same socket, records
 * each under the mutex with a number counted across all connections, and answers it unless that
 * number is dropped_.
 */
#include "tests/support/host/dropping_server.hpp"

#include "tests/support/host/socket_http.hpp"

namespace quillmark::testing {

DroppingServer::DroppingServer(int dropped)
    : dropped_(dropped),
      server_([this](int socket, int connection) { serve(socket, connection); }) {}

std::vector<DroppingServer::Received> DroppingServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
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
    // With dropped_ of 2, the first request gets {"answer":1} and the second is recorded, then
    // left unanswered as serve returns; a value below 1 never matches.
    if (number == static_cast<std::size_t>(dropped_)) break;
    const std::string body = R"({"answer":)" + std::to_string(number) + "}";
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!sendAll(socket, answer)) break;
  }
}

}  // namespace quillmark::testing
