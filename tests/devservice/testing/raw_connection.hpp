// One TCP connection to the service, written and read byte for byte, for tests
// of what a connection carries that an HTTP client would hide: a body sent in
// pieces, requests one after the other on the same connection. Reads give up
// after a few seconds, so that a broken service cannot hang a test.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::devservice::testing {

struct RawAnswer {
  int status = 0;  // 0: the connection ended, or nothing came in time
  std::string body;
};

class RawConnection {
 public:
  explicit RawConnection(int port);
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection();

  // Throws std::runtime_error when the connection has failed.
  void send(std::string_view bytes);
  RawAnswer readAnswer();

 private:
  int socket_ = -1;
  std::string buffered_;
};

}  // namespace quillmark::devservice::testing
