/*
 * Reads a file into a string in fixed pieces and stops once limit + 1 bytes are held, so a caller
 * can recognise an oversized file by its length.
 */
#include "platform/bounded_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace quillmark {

namespace {

[[noreturn]] void fail(int error) { throw std::system_error(error, std::generic_category()); }

}  // namespace

std::string readAtMost(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno);
  // Closes the descriptor on every exit, throws included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) fail(errno);
  // Opening a folder read-only succeeds, so it is refused here with EISDIR.
  if (S_ISDIR(st.st_mode)) fail(EISDIR);
  // In pieces, so that a small file costs a small buffer whatever the limit.
  std::string bytes;
  char piece[64 * 1024];
  while (bytes.size() <= limit) {
    // Example: with a limit of 100 and an empty buffer, it asks for 101 bytes. Once 101 bytes are
    // held, the loop ends, so the total never passes limit + 1.
    std::size_t wanted = std::min(sizeof piece, limit + 1 - bytes.size());
    ssize_t got = ::read(fd, piece, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (got == 0) break;
    bytes.append(piece, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace quillmark
