/*
 * Rewrites a file through a temporary sibling in the same folder. writeFileAtomicallyIn draws a
 * fresh name of the form name.tmp-XXXXXX and creates it exclusively beside the target, through an
 * open folder descriptor. replaceWith then writes the bytes, sets the mode, flushes, closes and
 * renames the temporary file over the target, and flushes the folder. writeFileAtomically and
 * writeFileAtomicallyThrough first make and open the target's folder with openFolderOf; the
 * Through variant uses the caller's fixed temporary name instead. removeStaleTemporaries scans
 * that folder for leftovers and gathers one message per failure.
 */
#include "platform/linux/atomic_file.hpp"
#include "platform/linux/descriptor.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

namespace quillmark {

namespace {

// Every failure here leaves as std::system_error in the generic category, so callers can compare
// code() with std::errc values.
[[noreturn]] void fail(int error, const std::string& message) {
  throw std::system_error(error, std::generic_category(), message);
}

// The folder the file lies in; a bare name lies in the working folder.
std::filesystem::path folderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // For "notes.txt" parent_path is empty and "." is used; for "a/b.txt" it is "a".
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// For "a/b.txt" this gives "b.txt"; the files are reached by this bare name relative to the folder
// descriptor.
std::string nameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Makes the folder of `path` with its parents and opens it.
int openFolderOf(const std::string& path) {
  std::error_code made;
  std::filesystem::create_directories(folderOf(path), made);
  if (made) fail(made.value(), "cannot write " + path);
  // O_PATH is enough because the descriptor only serves as the base for openat, renameat and
  // unlinkat.
  int folder = ::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) fail(errno, "cannot write " + path);
  return folder;
}

// Six letters or digits drawn at random.
std::string randomSuffix() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Each thread seeds its own generator once, so saves on different threads share no generator
  // state.
  thread_local std::mt19937 draw{std::random_device{}()};
  // 62 characters, indexes 0 to 61 inclusive.
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string suffix(6, '\0');
  for (char& letter : suffix) letter = kLetters[pick(draw)];
  return suffix;
}

// Writes `bytes` to the open temporary file `fd`, flushes it and renames it
// over `name`, both in the open folder; on any failure the temporary file goes.
void replaceWith(int folder, Descriptor& fd, const std::string& temp, const std::string& name,
                 std::string_view bytes, std::optional<mode_t> mode, const std::string& failure) {
  // fail never returns, so after any abandon call nothing further runs and the temporary file is
  // already unlinked.
  auto abandon = [&](int error) {
    fd.close();
    ::unlinkat(folder, temp.c_str(), 0);
    fail(error, failure);
  };
  // write may store fewer bytes than asked: 10000 bytes might go as 8192 then 1808; EINTR retries
  // without advancing.
  while (!bytes.empty()) {
    ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // Setting the bits on the open file before the rename means the target name never shows the
  // creation mode.
  if (mode && ::fchmod(fd.get(), *mode) != 0) abandon(errno);
  // Flushing before the rename keeps a crash from leaving the target name on empty or partial
  // data.
  if (::fsync(fd.get()) != 0) abandon(errno);
  if (fd.close() != 0) abandon(errno);
  // If the rename fails, the old file is untouched and abandon removes the temporary one.
  if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) abandon(errno);
  // The rename itself lasts only once the folder's entry is on disk.
  Descriptor entries(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // By now the new content is already under name, so nothing is thrown from here on.
  if (entries.get() >= 0) ::fsync(entries.get());
}

// The suffix of a temporary file's name: ".tmp-" and six letters or digits.
bool isAtomicTemporarySuffix(std::string_view suffix) {
  constexpr std::string_view kPrefix = ".tmp-";
  // ".tmp-a1B2c3" has 5 + 6 = 11 characters and passes; ".tmp-a1B2c" or ".tmp-a1B2c!" fail. The
  // ranges are exactly randomSuffix's letters.
  return suffix.size() == kPrefix.size() + 6 && suffix.starts_with(kPrefix) &&
         std::ranges::all_of(suffix.substr(kPrefix.size()),
                             [](char c) {
                               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                      (c >= 'a' && c <= 'z');
                             });
}

}  // namespace

void writeFileAtomicallyIn(int folder, const std::string& name, std::string_view bytes,
                           std::optional<mode_t> mode,
                           const std::function<void(const std::string& temporaryName)>& mayMake,
                           const std::string& failure) {
  // A file with the permissions asked for is private until they are set.
  const mode_t made = mode ? 0600 : 0666;
  // The loop repeats only when creation fails with EEXIST, at most 100 times.
  constexpr int kTries = 100;
  for (int tries = 0; tries < kTries; ++tries) {
    std::string temp = name + ".tmp-" + randomSuffix();
    // Called before every attempt, so mayMake may see several names after collisions.
    if (mayMake) mayMake(temp);
    // O_EXCL refuses an existing name and O_NOFOLLOW a final symlink; with a mode the file starts
    // at 0600, otherwise 0666 less the umask.
    Descriptor fd(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           made));
    if (fd.get() >= 0) return replaceWith(folder, fd, temp, name, bytes, mode, failure);
    // Any error but a name collision ends the save at once.
    if (errno != EEXIST) fail(errno, failure);
  }
  // All 100 names collided.
  fail(EEXIST, failure);
}

// The mode_t becomes an engaged optional, so the exact bits are always applied.
void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  Descriptor folder(openFolderOf(path));
  writeFileAtomicallyIn(folder.get(), nameOf(path), bytes, mode, {}, "cannot write " + path);
}

// With a fixed name, an existing temporary file makes openat fail with EEXIST and there is no
// retry.
void writeFileAtomicallyThrough(const std::string& temporaryPath, const std::string& path,
                                std::string_view bytes, mode_t mode) {
  Descriptor folder(openFolderOf(path));
  const std::string temp = nameOf(temporaryPath);
  Descriptor fd(::openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) fail(errno, "cannot write " + path);
  replaceWith(folder.get(), fd, temp, nameOf(path), bytes, mode, "cannot write " + path);
}

std::vector<std::string> removeStaleTemporaries(const std::string& path) {
  return removeStaleTemporaries(path, &isAtomicTemporarySuffix);
}

std::vector<std::string> removeStaleTemporaries(const std::string& path,
                                                bool (*isTemporarySuffix)(std::string_view)) {
  const std::string folder = folderOf(path).string();
  const std::string name = nameOf(path);
  std::vector<std::string> problems;
  auto cannot = [&](const std::string& what, int error) {
    problems.push_back("cannot " + what + ": " + std::generic_category().message(error));
  };
  // The closedir deleter closes the stream on every return.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    // A missing folder holds no leftovers, so it gives no message.
    if (errno != ENOENT) cannot("look for stale temporary files beside " + path, errno);
    return problems;
  }
  // readdir returns null both at the end and on error, so errno is cleared before each call and
  // checked after the loop.
  for (errno = 0; dirent* entry = ::readdir(dir.get()); errno = 0) {
    std::string_view entryName = entry->d_name;
    // With name "notes.txt", "notes.txt.tmp-Ab3dE9" leaves ".tmp-Ab3dE9" and is accepted;
    // "notes.txt" itself leaves "" and is kept.
    if (!entryName.starts_with(name) || !isTemporarySuffix(entryName.substr(name.size()))) {
      continue;
    }
    struct stat st;
    // The link itself is examined, so a symlink is never S_ISREG and stays; an entry that cannot
    // be examined is skipped.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    // A failed removal adds a message and the scan goes on.
    if (::unlinkat(::dirfd(dir.get()), entry->d_name, 0) != 0) {
      cannot("remove the stale temporary file " + folder + "/" + std::string(entryName), errno);
    }
  }
  if (errno != 0) cannot("look for stale temporary files beside " + path, errno);
  return problems;
}

}  // namespace quillmark
