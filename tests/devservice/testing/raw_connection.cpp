/*
 * Opens a blocking loopback TCP socket with a 5-second receive timeout and reads answers through
 * the shared socket helpers. Bytes that arrive past one answer stay in buffered_ for the next
 * readAnswer.
 */
#include "tests/devservice/testing/raw_connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/host/socket_http.hpp"

namespace quillmark::devservice::testing {

RawConnection::RawConnection(int port) {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval limit{5, 0};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Any failed step closes the socket and throws, so a constructed object always holds a connected
  // socket.
  if (socket_ < 0 || ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (socket_ >= 0) ::close(socket_);
    throw std::runtime_error("cannot connect to the service on port " + std::to_string(port));
  }
}

RawConnection::~RawConnection() { ::close(socket_); }

void RawConnection::send(std::string_view bytes) {
  if (!quillmark::testing::sendAll(socket_, bytes)) {
    throw std::runtime_error("the connection to the service failed");
  }
}

RawAnswer RawConnection::readAnswer() {
  auto message = quillmark::testing::readMessage(socket_, buffered_);
  // A failed or timed-out read gives status 0 and an empty body.
  if (!message) return {};
  // "HTTP/1.1 200 OK"
  return {std::stoi(message->head.substr(message->head.find(' ') + 1)), std::move(message->body)};
}

}  // namespace quillmark::devservice::testing
