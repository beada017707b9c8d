/*
 * Reads and writes HTTP/1.1 messages on a connected socket. readMessage grows the caller's buffer
 * through readMore until the blank line after the headers has arrived. It takes the body length
 * from Content-Length and reads until that many bytes follow, then cuts the message off the
 * buffer's front, so bytes of a following message stay for the next call. sendAll loops until the
 * kernel has taken every byte.
 */
#include "tests/support/host/socket_http.hpp"

#include <sys/socket.h>

#include <cerrno>

#include "ui/text/text_case.hpp"

namespace quillmark::testing {
namespace {

bool readMore(int socket, std::string& buffered) {
  char chunk[4096];
  for (;;) {
    ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
    // A receive interrupted by a signal is retried; 0 (peer closed) and any other error both end
    // the read with false.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffered.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

std::size_t contentLength(const std::string& head) {
  const std::string lower = toLowerText(head);
  const std::string_view name = "\r\ncontent-length:";
  std::size_t at = lower.find(name);
  // The name must follow a CRLF, so the start line never matches. No header gives 0, and
  // std::stoul skips the spaces after the colon and stops at the CR.
  return at == std::string::npos ? 0 : std::stoul(lower.substr(at + name.size()));
}

}  // namespace

bool sendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<SocketMessage> readMessage(int socket, std::string& buffered) {
  std::size_t headEnd;
  while ((headEnd = buffered.find("\r\n\r\n")) == std::string::npos) {
    if (!readMore(socket, buffered)) return std::nullopt;
  }
  SocketMessage message;
  message.head = buffered.substr(0, headEnd + 2);
  const std::size_t bodyStart = headEnd + 4;
  const std::size_t length = contentLength(message.head);
  // For "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcX" the head keeps both lines with their
  // CRLFs, the body is "abc", and "X" stays buffered.
  while (buffered.size() < bodyStart + length) {
    if (!readMore(socket, buffered)) return std::nullopt;
  }
  message.body = buffered.substr(bodyStart, length);
  buffered.erase(0, bodyStart + length);
  return message;
}

}  // namespace quillmark::testing
