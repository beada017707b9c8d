// RecursiveWatch: watches folders and everything below them with inotify, and
// reports the changed paths in batches once each has been quiet for the quiet
// time. Folders that appear later are watched too (and what is already in
// them is reported); links to folders are followed. When the kernel's event
// queue overflows, everything below the folders is reported again, so a burst
// never loses a change.
//
// Reports run on the watch's own thread, one at a time; `report` must not
// throw and must not destroy the watch. Destroying the watch stops it and
// waits for its thread: no report starts after the destructor returns.
#pragma once

#include "platform/change_debouncer.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct inotify_event;

namespace quillmark {

class RecursiveWatch {
 public:
  using Report = std::function<void(std::vector<std::string> paths)>;

  // Throws std::system_error when one of the folders cannot be watched (it is
  // missing, or the system's watch limit is reached).
  RecursiveWatch(std::vector<std::string> folders, Report report,
                 std::chrono::milliseconds quiet = std::chrono::milliseconds(500));
  RecursiveWatch(const RecursiveWatch&) = delete;
  RecursiveWatch& operator=(const RecursiveWatch&) = delete;
  ~RecursiveWatch();

 private:
  void run();
  void readEvents();
  void handle(const inotify_event& event);
  // Watches `path` and the folders below it. With `reportContents`, every
  // entry found is noted as changed (it may have changed before the watch).
  void addTree(const std::string& path, bool reportContents);
  void forget(const std::string& path);

  std::vector<std::string> roots_;
  Report report_;
  ChangeDebouncer changes_;
  int inotify_ = -1;
  int wake_ = -1;
  std::unordered_map<int, std::string> watched_;  // watch descriptor -> folder path
  std::thread thread_;
};

}  // namespace quillmark
