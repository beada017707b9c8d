/*
 * Finds the accepted socket behind a connection by scanning the process's open descriptors in
 * /proc/self/fd and matching the local and peer ports. The caller can then shut that socket down,
 * or poll it without waiting to see whether the peer has closed. Descriptors are only shut down
 * here, never closed, since the HTTP library owns them.
 */
#include "devservice/connection_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace quillmark::devservice {
namespace {

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  // A family without ports gives -1, so such a descriptor fails the port match.
  return -1;
}

bool hasPorts(int fd, int localPort, int remotePort) {
  sockaddr_storage local{};
  sockaddr_storage remote{};
  socklen_t localSize = sizeof local;
  socklen_t remoteSize = sizeof remote;
  // A descriptor that is not a connected socket fails one of these two calls and is skipped.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return false;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0) return false;
  return portOf(local) == localPort && portOf(remote) == remotePort;
}

}  // namespace

int connectionSocket(int localPort, int remotePort) {
  std::error_code error;
  // If the directory cannot be opened, error is set and the loop does not run, so the answer is
  // -1.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    if (hasPorts(fd, localPort, remotePort)) return fd;
  }
  return -1;
}

void dropConnection(int socket) {
  if (socket >= 0) shutdown(socket, SHUT_RDWR);
}

bool peerHasClosed(int socket) {
  if (socket < 0) return false;
  pollfd probe{socket, POLLIN | POLLRDHUP, 0};
  // The zero timeout makes the check return at once. No event means the peer is still there.
  if (poll(&probe, 1, 0) <= 0) return false;
  if (probe.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
  char byte;
  // The socket is readable with no hang-up flag set. A peek that reads zero bytes means an orderly
  // close. Pending data, or -1 from the non-blocking peek, counts as still open, and the byte
  // stays for the library.
  return recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace quillmark::devservice
