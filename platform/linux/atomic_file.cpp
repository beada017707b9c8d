#include "platform/linux/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

namespace quillmark {

namespace {

[[noreturn]] void fail(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), "cannot write " + path);
}

// The folder the file lies in; a bare name lies in the working folder.
std::filesystem::path folderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

void makeFolderOf(const std::string& path) {
  std::error_code made;
  std::filesystem::create_directories(folderOf(path), made);
  if (made) fail(made.value(), path);
}

// Writes `bytes` to the open temporary file `fd`, flushes it and renames it
// over `path`; on any failure the temporary file goes.
void replaceWith(int fd, const std::string& temp, const std::string& path, std::string_view bytes,
                 mode_t mode) {
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail(error, path);
  };
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fchmod(fd, mode) != 0) abandon(errno);
  if (::fsync(fd) != 0) abandon(errno);
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    fail(error, path);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    fail(error, path);
  }
  // The rename itself lasts only once the folder's entry is on disk.
  int folder = ::open(folderOf(path).c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

// The suffix mkostemp makes of ".tmp-XXXXXX".
bool isAtomicTemporarySuffix(std::string_view suffix) {
  constexpr std::string_view kPrefix = ".tmp-";
  return suffix.size() == kPrefix.size() + 6 && suffix.starts_with(kPrefix) &&
         std::ranges::all_of(suffix.substr(kPrefix.size()),
                             [](char c) {
                               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                      (c >= 'a' && c <= 'z');
                             });
}

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  makeFolderOf(path);
  std::string temp = path + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) fail(errno, path);
  replaceWith(fd, temp, path, bytes, mode);
}

void writeFileAtomicallyThrough(const std::string& temporaryPath, const std::string& path,
                                std::string_view bytes, mode_t mode) {
  makeFolderOf(path);
  int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) fail(errno, path);
  replaceWith(fd, temporaryPath, path, bytes, mode);
}

std::vector<std::string> removeStaleTemporaries(const std::string& path) {
  return removeStaleTemporaries(path, &isAtomicTemporarySuffix);
}

std::vector<std::string> removeStaleTemporaries(const std::string& path,
                                                bool (*isTemporarySuffix)(std::string_view)) {
  const std::string folder = folderOf(path).string();
  const std::string name = std::filesystem::path(path).filename().string();
  std::vector<std::string> problems;
  auto cannot = [&](const std::string& what, int error) {
    problems.push_back("cannot " + what + ": " + std::generic_category().message(error));
  };
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    if (errno != ENOENT) cannot("look for stale temporary files beside " + path, errno);
    return problems;
  }
  for (errno = 0; dirent* entry = ::readdir(dir.get()); errno = 0) {
    std::string_view entryName = entry->d_name;
    if (!entryName.starts_with(name) || !isTemporarySuffix(entryName.substr(name.size()))) {
      continue;
    }
    struct stat st;
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    if (::unlinkat(::dirfd(dir.get()), entry->d_name, 0) != 0) {
      cannot("remove the stale temporary file " + folder + "/" + std::string(entryName), errno);
    }
  }
  if (errno != 0) cannot("look for stale temporary files beside " + path, errno);
  return problems;
}

}  // namespace quillmark
