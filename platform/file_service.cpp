#include "platform/file_service.hpp"

#include "platform/linux/atomic_file.hpp"
#include "platform/linux/descriptor.hpp"
#include "platform/linux/real_path.hpp"
#include "ui/text/utf8_text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <system_error>
#include <utility>

namespace quillmark::files {

namespace {

[[noreturn]] void fail(int error, std::string_view what, const std::string& path) {
  throw std::system_error(error, std::generic_category(),
                          std::string("cannot ") + std::string(what) + " " + path);
}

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

// A read of something that is no regular file, which the system has no code for.
class NotRegularCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file"; }
  std::string message(int) const override { return "not a regular file"; }
};

[[noreturn]] void failNotRegular(const std::string& path) {
  static const NotRegularCategory category;
  throw std::system_error(1, category, "cannot read file " + path);
}

// Linux gives up on a path after this many links (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// The folder part and the last name of a path: "/a/b" gives "/a" and "b", "/b"
// gives "/" and "b", "b" gives "." and "b". Trailing slashes are not a name.
std::pair<std::string, std::string> splitLast(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  std::string folder(path.substr(0, slash == 0 ? 1 : slash));
  return {folder, std::string(path.substr(slash + 1))};
}

// Opens the folder at `path`, from the folder `at`, following links; -1 with errno.
int openFolder(int at, const std::string& path) {
  return ::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Asks `mayChange` about the entry `name` of the open folder, which the
// operation `what` on `shown` was given as `path`.
void ask(const MayChange& mayChange, const std::string& path, int folder, const std::string& name,
         std::string_view what, const std::string& shown) {
  if (!mayChange) return;
  std::string real;
  try {
    real = realPathOfOpen(folder);
  } catch (const std::system_error& error) {
    fail(error.code().value(), what, shown);
  }
  mayChange(path, real == "/" ? "/" + name : real + "/" + name);
}

// Removes the entry `name` of the open folder `at`, and first everything below
// it when it is a folder. Each entry is reached from the open folder it is in,
// never through a link: a link found on the way goes itself. Gives an errno, or 0.
int removeEntry(int at, const char* name) {
  if (::unlinkat(at, name, 0) == 0) return 0;
  if (errno != EISDIR) return errno;
  int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    int error = errno;
    ::close(fd);
    return error;
  }
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return errno;
      break;
    }
    std::string_view below = entry->d_name;
    if (below == "." || below == "..") continue;
    if (int error = removeEntry(::dirfd(dir.get()), entry->d_name); error != 0) return error;
  }
  dir.reset();
  return ::unlinkat(at, name, AT_REMOVEDIR) == 0 ? 0 : errno;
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
  // Opening does not wait (for a FIFO's writer, say), and what was opened is
  // read only when it is a regular file: a FIFO or a device could hold the
  // thread for ever, or never end.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) fail(errno, "read file", path);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail(errno, "read file", path);
  if (S_ISDIR(st.st_mode)) fail(EISDIR, "read file", path);
  if (!S_ISREG(st.st_mode)) failNotRegular(path);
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

void writeFile(const std::string& path, std::string_view bytes, const MayChange& mayChange) {
  auto [folderPath, name] = splitLast(path);
  Descriptor folder(openFolder(AT_FDCWD, folderPath));
  if (folder.get() < 0) fail(errno, "write file", path);
  // A link in the last place is followed here, one at a time from the open
  // folder it is in, so that the file replaced is the one that was asked about.
  for (int links = 0;; ++links) {
    if (links > kMaxLinks) fail(ELOOP, "write file", path);
    struct stat st;
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
      break;
    }
    std::string target(PATH_MAX, '\0');
    ssize_t length = ::readlinkat(folder.get(), name.c_str(), target.data(), target.size());
    if (length < 0) fail(errno, "write file", path);
    target.resize(static_cast<std::size_t>(length));
    auto [targetFolder, targetName] = splitLast(target);
    int next = openFolder(folder.get(), targetFolder);
    if (next < 0) fail(errno, "write file", path);
    folder.reset(next);
    name = targetName;
  }
  ask(mayChange, path, folder.get(), name, "write file", path);
  // The temporary file and the rename stay in the open folder: a link that
  // came into the last place since is replaced, never followed.
  writeFileAtomicallyIn(
      folder.get(), name, bytes, std::nullopt,
      [&](const std::string& temporary) {
        ask(mayChange, path, folder.get(), temporary, "write file", path);
      },
      "cannot write file " + path);
}

void mkdir(const std::string& path, const MayChange& mayChange) {
  if (path.empty()) fail(ENOENT, "make folder", path);
  Descriptor folder(openFolder(AT_FDCWD, path[0] == '/' ? "/" : "."));
  if (folder.get() < 0) fail(errno, "make folder", path);
  // Down the path one folder at a time, each made in the open folder above it.
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    bool last = path.find_first_not_of('/', end) == std::string::npos;
    int next = openFolder(folder.get(), part);
    if (next < 0 && errno == ENOENT) {
      ask(mayChange, path, folder.get(), part, "make folder", path);
      if (::mkdirat(folder.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
        fail(errno, "make folder", path);
      }
      next = openFolder(folder.get(), part);
    }
    if (next < 0) {
      // Something that is no folder (a file, a link to nothing) stands there.
      int error = errno == ENOENT || errno == ENOTDIR ? (last ? EEXIST : ENOTDIR) : errno;
      fail(error, "make folder", path);
    }
    folder.reset(next);
  }
}

void rename(const std::string& from, const std::string& to, const MayChange& mayChange) {
  const std::string both = from + " to " + to;
  auto [fromFolder, fromName] = splitLast(from);
  auto [toFolder, toName] = splitLast(to);
  Descriptor source(openFolder(AT_FDCWD, fromFolder));
  if (source.get() < 0) fail(errno, "rename", both);
  Descriptor target(openFolder(AT_FDCWD, toFolder));
  if (target.get() < 0) fail(errno, "rename", both);
  ask(mayChange, from, source.get(), fromName, "rename", both);
  ask(mayChange, to, target.get(), toName, "rename", both);
  if (::renameat(source.get(), fromName.c_str(), target.get(), toName.c_str()) != 0) {
    fail(errno, "rename", both);
  }
}

void remove(const std::string& path, const MayChange& mayChange) {
  auto [folderPath, name] = splitLast(path);
  Descriptor folder(openFolder(AT_FDCWD, folderPath));
  if (folder.get() < 0) fail(errno, "remove", path);
  ask(mayChange, path, folder.get(), name, "remove", path);
  if (int error = removeEntry(folder.get(), name.c_str()); error != 0) fail(error, "remove", path);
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
