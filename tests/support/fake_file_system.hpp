// FakeFileSystem: the file port over an in-memory tree, for unit tests. It
// holds files, folders and links (to absolute targets), follows links the way
// the real file service does, and fails with the real service's messages.
// Paths may be POSIX or Windows paths; either separator splits them, and
// names compare with their letter case. Folders list in the order their
// entries were made.
//
// Operations take effect and complete on a later turn of the current loop.
// Every call is recorded; failure rules make chosen calls fail. Changes below
// a watched folder, made through the port or by the set-up calls, reach the
// watch listeners 500 ms (loop time) after the last of them; report() sends a
// report at once. Loop thread only: a loop must be current while the fake is
// used (its wall clock stamps the modification times), and outlive it.
#pragma once

#include "ui/async/loop.hpp"
#include "ui/ports/file_system_port.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::testing {

enum class FsOp { Exists, ReadDir, ReadFile, ReadTextFile, WriteFile, Mkdir, Rename, Remove, Stat, Lstat, Watch };

struct FsCall {
  FsOp op;
  std::string path;  // for a watch, its first folder
  std::string to;    // the new path of a rename
};

class FakeFileSystem final : public FileSystemPort {
 public:
  FakeFileSystem() = default;
  ~FakeFileSystem() override;

  // Setting up, at once. Missing parent folders are made.
  void addFile(const std::string& path, std::string bytes, std::optional<std::int64_t> mtime = {});
  void addFolder(const std::string& path);
  void addLink(const std::string& path, const std::string& target);
  void setMtime(const std::string& path, std::int64_t mtime);
  // Removes a path (a folder with everything below) without a call.
  void erase(const std::string& path);

  // Looking, at once, without a call. Links are followed.
  bool has(const std::string& path) const;
  std::optional<std::string> contents(const std::string& path) const;
  // The names in a folder, in listing order.
  std::vector<std::string> names(const std::string& path) const;

  // A rule gives the message with which a call fails, or none to let it run.
  // A message "forbidden path: ..." fails as the host's refusal, PathRefused.
  using FailureRule = std::function<std::optional<std::string>(const FsCall&)>;
  void failWhen(FailureRule rule);
  // Every call of `op` on `path` fails with `message`.
  void fail(FsOp op, const std::string& path, const std::string& message);
  void clearFailures();

  const std::vector<FsCall>& calls() const { return calls_; }
  std::size_t activeWatches() const;
  // Sends a change report of `paths` to every watch that covers them, now.
  void report(const std::vector<std::string>& paths);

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
  enum class Kind { File, Folder, Link };
  struct Node {
    Kind kind = Kind::Folder;
    std::string bytes;   // a file's content
    std::string target;  // a link's target
    std::int64_t mtime = 0;
    std::uint64_t order = 0;  // when the entry was made
  };
  // Where a path leads: its segments with the links followed, and the node
  // there, or an error (ENOENT, ENOTDIR or ELOOP) when it leads nowhere.
  struct Found {
    std::vector<std::string> segments;
    const Node* node = nullptr;  // null for the root
    int error = 0;
    bool isFolder() const { return error == 0 && (node == nullptr || node->kind == Kind::Folder); }
  };
  struct Watcher {
    std::vector<std::vector<std::string>> folders;
    WatchListener listener;
    bool active = true;
  };

  void begin(FsOp op, const std::string& path, const std::string& to = "");
  Found find(const std::string& path, bool followLast) const;
  // As find, but a path that leads nowhere fails with "cannot <what> <path>".
  Found existing(const std::string& path, bool followLast, const std::string& what) const;
  void place(const std::vector<std::string>& segments, Node node);
  Node& at(const Found& found) { return nodes_.at(keyOf(found.segments)); }
  static std::string keyOf(const std::vector<std::string>& segments);
  void makeFolders(const std::string& path);
  void changed(const std::string& path);
  void deliver(const std::vector<std::string>& paths);
  std::int64_t now() const;
  FileStatus statusOf(const Found& found) const;

  std::map<std::string, Node> nodes_;  // by segments joined with "/"
  std::uint64_t made_ = 0;
  std::vector<FsCall> calls_;
  std::vector<FailureRule> rules_;
  std::vector<std::shared_ptr<Watcher>> watchers_;
  std::vector<std::string> pending_;
  Loop::TimerId reportTimer_ = 0;
  Loop* timerLoop_ = nullptr;
};

}  // namespace quillmark::testing
