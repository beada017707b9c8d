/*
 * Writes a file through a uniquely named temporary file beside it, which is flushed, closed and
 * renamed over the target. Every failure after the temporary exists removes it before throwing, so
 * only the rename changes the target.
 */
#include "platform/atomic_file.hpp"

#include "platform/file_service.hpp"
#include "ui/core/paths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace quillmark {

namespace {

[[noreturn]] void fail(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), "cannot save " + path);
}

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes) {
  std::string folder = parentPath(path);
  files::mkdir(folder);
  std::string temporary = path + ".tmp-XXXXXX";
  // mkostemp replaces the six X characters in place, so the string's writable buffer is passed.
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) fail(errno, path);
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    fail(error, path);
  };
  // write may store fewer bytes than asked, so the loop advances by what was written until nothing
  // is left, and it retries on EINTR.
  for (std::string_view rest = bytes; !rest.empty();) {
    ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  // The data reaches the disk before the rename, so the target name never points at bytes that are
  // not yet stored.
  if (::fsync(fd) != 0) abandon(errno);
  // A failed close is not retried; only the temporary is removed.
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    fail(error, path);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    fail(error, path);
  }
  // The rename itself lasts only once the folder is on the disk.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure to open or sync the folder is ignored, because the file has already been replaced.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace quillmark
