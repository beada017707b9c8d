/*
 * Moves the whole test process into a new user and network namespace at static initialisation,
 * then brings up that namespace's loopback. privateNetworkProblem keeps the result of that single
 * attempt, so tests can assert on it later.
 */
#include "tests/e2e/private_network.hpp"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace quillmark::testing {

namespace {

// Reads errno, so it must be called straight after the call that failed.
std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeTo(const char* path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  // The stream state after flush shows whether the proc file accepted the write.
  return static_cast<bool>(file);
}

std::string enterPrivateNetwork() {
  uid_t uid = geteuid();
  gid_t gid = getegid();
  // The new user namespace gives the capabilities needed for the new network namespace; setgroups
  // must be denied before gid_map is written by an unprivileged process.
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return failed("unshare");
  // Keep our own ids inside, so files the tests make stay the user's.
  if (!writeTo("/proc/self/setgroups", "deny") ||
      !writeTo("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
      !writeTo("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
    return "the new user namespace's ids could not be mapped";
  }
  // Any socket serves as a handle for the interface ioctls.
  int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return failed("socket");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::string problem;
  if (ioctl(socket, SIOCGIFFLAGS, &request) != 0) {
    problem = failed("reading the loopback's flags");
  } else {
    // Reads the flags and then writes them back with IFF_UP added, so the loopback's other flags
    // are kept.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(socket, SIOCSIFFLAGS, &request) != 0) problem = failed("bringing the loopback up");
  }
  close(socket);
  return problem;
}

// Entered while the process starts, before any thread exists.
[[maybe_unused]] const bool kEntered = (privateNetworkProblem(), true);

}  // namespace

const std::string& privateNetworkProblem() {
  // A function-local static runs enterPrivateNetwork at most once; later calls return the stored
  // text.
  static const std::string problem = enterPrivateNetwork();
  return problem;
}

}  // namespace quillmark::testing
