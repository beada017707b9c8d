/*
 * Reads and replaces the vault's snapshot file and clears out the temporaries of saves that were
 * cut short. Reading bounds the size before returning the bytes. Writing goes through a fresh name
 * from temporarySnapshotPath, and removeStaleSnapshotTemporaries matches exactly that name shape,
 * so the two must change together.
 */
#include "platform/vault/snapshot_file.hpp"

#include "platform/bounded_read.hpp"
#include "platform/linux/atomic_file.hpp"
#include "ui/text/coding.hpp"

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace quillmark {

namespace {

constexpr std::size_t kTemporaryRandomBytes = 6;

[[noreturn]] void unreadable(const std::string& path, const std::string& why) {
  throw std::runtime_error("cannot read the vault file " + path + ": " + why);
}

}  // namespace

std::optional<std::string> readSnapshotFile(const std::string& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  // A missing file is tested before the error code and is not an error: it means there is no
  // snapshot yet.
  if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
  if (error) unreadable(path, error.message());
  if (status.type() != std::filesystem::file_type::regular) unreadable(path, "it is not a file");
  std::string bytes;
  try {
    bytes = readAtMost(path, kMaxSnapshotFileSize);
  } catch (const std::exception& e) {
    unreadable(path, e.what());
  }
  // readAtMost stops after limit + 1 bytes, so a file over the limit is caught here without
  // reading it all.
  if (bytes.size() > kMaxSnapshotFileSize) unreadable(path, "it is far too large for a vault");
  return bytes;
}

void writeSnapshotFile(const std::string& path, std::string_view bytes) {
  writeFileAtomicallyThrough(temporarySnapshotPath(path), path, bytes);
}

std::string temporarySnapshotPath(const std::string& path) {
  std::string random = randomBytes(kTemporaryRandomBytes);
  // sodium_bin2hex writes a terminating NUL, so the buffer has room for 12 digits plus one, and
  // the NUL is dropped after.
  std::string hex(2 * random.size() + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(random.data()),
                 random.size());
  hex.pop_back();
  return path + "." + hex;
}

std::vector<std::string> removeStaleSnapshotTemporaries(const std::string& path) {
  // "." and the lower-case hex digits of temporarySnapshotPath.
  return removeStaleTemporaries(path, [](std::string_view suffix) {
    // A matching suffix is 13 characters: "." and 12 lower-case hex digits, the case
    // sodium_bin2hex writes.
    return suffix.size() == 1 + 2 * kTemporaryRandomBytes && suffix.front() == '.' &&
           std::ranges::all_of(suffix.substr(1), [](char c) {
             return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
  });
}

}  // namespace quillmark
