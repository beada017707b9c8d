#include "platform/file_service.hpp"

#include "ui/text/utf8_text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace quillmark::files {

namespace {

[[noreturn]] void fail(int error, std::string_view what, const std::string& path) {
  throw std::system_error(error, std::generic_category(),
                          std::string("cannot ") + std::string(what) + " " + path);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close (a write the disk refused) is seen.
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

FileStatus statusFrom(const struct stat& st) {
  FileStatus status;
  status.isFile = S_ISREG(st.st_mode);
  status.isDirectory = S_ISDIR(st.st_mode);
  status.isSymlink = S_ISLNK(st.st_mode);
  status.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  // Whole milliseconds, rounded down (also before 1970).
  std::int64_t ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000;
  ms += st.st_mtim.tv_nsec / 1000000;
  status.mtime = ms;
  return status;
}

}  // namespace

bool exists(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  fail(errno, "look up", path);
}

std::vector<DirEntry> readDir(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) fail(errno, "read folder", path);
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) fail(errno, "read folder", path);
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems do not fill in the type; ask for it.
      struct stat st;
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR
                                          : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    entries.push_back(DirEntry{std::string(name), type == DT_REG, type == DT_DIR, type == DT_LNK});
  }
  return entries;
}

std::string readFile(const std::string& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail(errno, "read file", path);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail(errno, "read file", path);
  if (S_ISDIR(st.st_mode)) fail(EISDIR, "read file", path);
  std::string bytes;
  if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno, "read file", path);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

std::string readTextFile(const std::string& path) { return decodeUtf8Text(readFile(path)); }

void writeFile(const std::string& path, std::string_view bytes) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) fail(errno, "write file", path);
  while (!bytes.empty()) {
    ssize_t put = ::write(fd.get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(errno, "write file", path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  if (fd.close() != 0) fail(errno, "write file", path);
}

void mkdir(const std::string& path) {
  if (path.empty()) fail(ENOENT, "make folder", path);
  // Every prefix that ends before a slash, then the whole path.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string prefix = path.substr(0, end);
    bool last = end == std::string::npos;
    if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0777) != 0) {
      int error = errno;
      struct stat st;
      if (error != EEXIST) fail(error, "make folder", path);
      if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fail(last ? EEXIST : ENOTDIR, "make folder", path);
      }
    }
    if (last) break;
  }
}

void rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) fail(errno, "rename", from + " to " + to);
}

void remove(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) fail(errno, "remove", path);
  std::error_code error;
  // remove_all deletes a link itself and never descends through one.
  std::filesystem::remove_all(path, error);
  if (error) fail(error.value(), "remove", path);
}

FileStatus stat(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) fail(errno, "read the status of", path);
  return statusFrom(st);
}

FileStatus lstat(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) fail(errno, "read the status of", path);
  return statusFrom(st);
}

}  // namespace quillmark::files
