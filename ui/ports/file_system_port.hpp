// FileSystemPort (the `fs` dependency): the interface's only way to the files,
// bounded by the file grants. Every operation completes later and fails with an
// exception carrying the host's message: PathRefused ("forbidden path: ...")
// when the host refuses the path, another one when the file system fails.
// Paths are absolute, in the platform's own form. Loop thread only; operations
// may be outstanding at once and may complete in any order.
#pragma once

#include "ui/async/task.hpp"
#include "ui/ports/file_status.hpp"
#include "ui/ports/path_refused.hpp"

#include <functional>
#include <string>
#include <vector>

namespace quillmark {

class FileSystemPort {
 public:
  // Called on the loop thread with the paths of one change report.
  using WatchListener = std::function<void(const std::vector<std::string>& paths)>;
  // Ends a watch; no report reaches the listener after it has been called.
  using Unwatch = std::function<void()>;

  FileSystemPort() = default;
  FileSystemPort(const FileSystemPort&) = delete;
  FileSystemPort& operator=(const FileSystemPort&) = delete;
  virtual ~FileSystemPort() = default;

  // False for a path that does not exist.
  virtual Task<bool> exists(std::string path) = 0;
  // The folder's own entries, in the host's order; fails for a missing folder.
  virtual Task<std::vector<DirEntry>> readDir(std::string path) = 0;
  // The whole file as bytes.
  virtual Task<std::string> readFile(std::string path) = 0;
  // The whole file as UTF-8 text: a leading byte-order mark dropped, malformed
  // bytes turned into U+FFFD.
  virtual Task<std::string> readTextFile(std::string path) = 0;
  // Creates or replaces the file with exactly these bytes; the folder must exist.
  virtual Task<void> writeFile(std::string path, std::string bytes) = 0;
  // Creates the folder and its missing parents; fine when it exists.
  virtual Task<void> mkdir(std::string path) = 0;
  // Moves a file or a whole folder.
  virtual Task<void> rename(std::string from, std::string to) = 0;
  // Removes a file, or a folder with everything below it.
  virtual Task<void> remove(std::string path) = 0;
  // Follows links; fails for a missing path.
  virtual Task<FileStatus> stat(std::string path) = 0;
  // Describes a link itself.
  virtual Task<FileStatus> lstat(std::string path) = 0;
  // Watches the folders and everything below them; after each change has been
  // quiet for 500 ms the listener gets the changed paths.
  virtual Task<Unwatch> watch(std::vector<std::string> folders, WatchListener listener) = 0;
};

}  // namespace quillmark
