// HostFileSystem: the file port over the file service. Each operation checks
// its grant and then does its work on the worker pool, so the loop never waits
// on the disk; results and watch reports come back on the loop that asked. The
// changing operations are checked once more where they act, in the folder they
// hold open, so that a rename on another thread cannot lead them elsewhere.
// Destroying the port ends its watches. Loop thread only; the guard and the
// pool must outlive it.
#pragma once

#include "platform/access_guard.hpp"
#include "platform/worker_pool.hpp"
#include "ui/ports/file_system_port.hpp"

#include <memory>
#include <vector>

namespace quillmark {

class HostFileSystem final : public FileSystemPort {
 public:
  HostFileSystem(const AccessGuard& guard, WorkerPool& pool);
  ~HostFileSystem() override;

  Task<bool> exists(std::string path) override;
  Task<std::vector<DirEntry>> readDir(std::string path) override;
  Task<std::string> readFile(std::string path) override;
  Task<std::string> readTextFile(std::string path) override;
  Task<void> writeFile(std::string path, std::string bytes) override;
  Task<void> mkdir(std::string path) override;
  Task<void> rename(std::string from, std::string to) override;
  Task<void> remove(std::string path) override;
  Task<FileStatus> stat(std::string path) override;
  Task<FileStatus> lstat(std::string path) override;
  Task<Unwatch> watch(std::vector<std::string> folders, WatchListener listener) override;

 private:
  struct Watching;

  const AccessGuard& guard_;
  WorkerPool& pool_;
  std::vector<std::shared_ptr<Watching>> watches_;
};

}  // namespace quillmark
