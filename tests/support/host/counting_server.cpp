/*
 * Each connection's handler counts itself open under the mutex, reads one request, sleeps for
 * hold_, uncounts itself and echoes the request target.
 */
#include "tests/support/host/counting_server.hpp"

#include <algorithm>
#include <optional>
#include <thread>

#include "tests/support/host/socket_http.hpp"

namespace quillmark::testing {

CountingServer::CountingServer(std::chrono::milliseconds hold)
    : hold_(hold), server_([this](int socket, int) { serve(socket); }) {}

int CountingServer::mostOpenAtOnce() const {
  std::lock_guard lock(mutex_);
  return most_;
}

void CountingServer::serve(int socket) {
  {
    std::lock_guard lock(mutex_);
    most_ = std::max(most_, ++open_);
  }
  std::string buffered;
  std::optional<SocketMessage> request = readMessage(socket, buffered);
  // The hold applies only when a whole request arrived; a connection that sends none is uncounted
  // at once and gets no answer.
  if (request) std::this_thread::sleep_for(hold_);
  {
    std::lock_guard lock(mutex_);
    --open_;
  }
  if (!request) return;
  const std::string& head = request->head;
  // The target sits between the first two spaces of the request line: "GET /a?b HTTP/1.1" gives
  // "/a?b".
  const std::size_t targetStart = head.find(' ') + 1;
  const std::string target = head.substr(targetStart, head.find(' ', targetStart) - targetStart);
  sendAll(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                      std::to_string(target.size()) + "\r\n\r\n" + target);
}

}  // namespace quillmark::testing
