// HTTP/1.1 messages over a bare socket, for test peers that must control what
// a connection carries byte for byte. Bodies are framed by Content-Length only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmark::testing {

struct SocketMessage {
  std::string head;  // the start line and the header lines, each ending in CRLF
  std::string body;
};

// Sends every byte; false when the connection failed first.
bool sendAll(int socket, std::string_view bytes);

// The next whole message: from what `buffered` holds of the connection, reading
// more as needed, and taken off its front. None when the connection ended or a
// read failed (a receive time limit included) before the message was whole.
std::optional<SocketMessage> readMessage(int socket, std::string& buffered);

}  // namespace quillmark::testing
