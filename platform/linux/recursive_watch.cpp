/*
 * Keeps inotify watches on the given roots and every folder below them, on a thread of its own.
 * The constructor watches each root, walks the trees and only then starts the thread. From then on
 * only that thread touches watched_ and changes_. run() polls the inotify descriptor and an
 * eventfd. readEvents() hands each event to handle(), which notes the path in the debouncer and
 * adds or forgets watches as folders come and go. Batches that have gone quiet go to the report.
 * The destructor signals the eventfd and joins the thread.
 */
#include "platform/linux/recursive_watch.hpp"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <system_error>

namespace quillmark {

namespace {

// IN_EXCL_UNLINK stops events for children that were unlinked but are still open.
constexpr std::uint32_t kMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_EXCL_UNLINK;

bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

RecursiveWatch::RecursiveWatch(std::vector<std::string> folders, Report report,
                               std::chrono::milliseconds quiet)
    : report_(std::move(report)), changes_(quiet) {
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) throw std::system_error(errno, std::generic_category(), "cannot start a watch");
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) {
    int error = errno;
    ::close(inotify_);
    throw std::system_error(error, std::generic_category(), "cannot start a watch");
  }
  for (auto& folder : folders) roots_.push_back(withoutTrailingSlashes(std::move(folder)));
  for (const auto& root : roots_) {
    // Each root is watched directly first, so a missing root throws. Failures deeper in addTree
    // are skipped silently. Watching the same inode again returns the same descriptor, so
    // addTree's second add of the root does not duplicate it.
    if (::inotify_add_watch(inotify_, root.c_str(), kMask) < 0) {
      int error = errno;
      ::close(inotify_);
      ::close(wake_);
      throw std::system_error(error, std::generic_category(), "cannot watch " + root);
    }
    addTree(root, false);
  }
  thread_ = std::thread([this] { run(); });
}

RecursiveWatch::~RecursiveWatch() {
  std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  thread_.join();
  ::close(inotify_);
  ::close(wake_);
}

void RecursiveWatch::run() {
  using Clock = ChangeDebouncer::Clock;
  for (;;) {
    int timeoutMs = -1;
    if (auto due = changes_.nextDue()) {
      // The wait is rounded up, so poll does not wake before the batch is due. A due time already
      // past gives 0, and no pending change gives -1, which waits indefinitely.
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
      timeoutMs = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
    }
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    // A failure other than an interruption ends the thread for good. After an interruption both
    // revents are still 0, so the loop only checks for due batches.
    if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) readEvents();
    auto due = changes_.takeDue(Clock::now());
    if (!due.empty()) report_(std::move(due));
  }
}

void RecursiveWatch::readEvents() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(inotify_, buffer, sizeof buffer);
    // The descriptor is non-blocking, so reading repeats until the queue is empty. Each record is
    // its header plus len bytes of padded name.
    if (got <= 0) return;  // drained (EAGAIN), or nothing more to read
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      handle(*event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void RecursiveWatch::handle(const inotify_event& event) {
  auto now = ChangeDebouncer::Clock::now();
  if (event.mask & IN_Q_OVERFLOW) {
    // Events were dropped: look at everything again.
    for (const auto& root : roots_) {
      changes_.note(root, now);
      addTree(root, true);
    }
    return;
  }
  auto folder = watched_.find(event.wd);
  // Events can still arrive for a descriptor that forget() already dropped; they are ignored.
  if (folder == watched_.end()) return;
  if (event.mask & IN_IGNORED) {
    watched_.erase(folder);
    return;
  }
  // The name is padded with NULs up to `len`.
  std::string path = folder->second;
  if (event.len > 0) path += "/" + std::string(event.name);
  changes_.note(path, now);

  // A removed or moved-away entry takes its subtree's watches with it. A folder that arrives is
  // walked with its contents reported, since entries may have landed in it before its watch
  // existed.
  if (event.mask & (IN_DELETE | IN_MOVED_FROM)) forget(path);
  if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && isFolder(path)) addTree(path, true);
  // An event with no name is about the watched folder itself, which has moved away.
  if ((event.mask & IN_MOVE_SELF) && event.len == 0) forget(path);
}

void RecursiveWatch::addTree(const std::string& path, bool reportContents) {
  // Links can make a folder reachable twice, or form a cycle: each folder is
  // entered once per walk, and keeps the first path it was found under.
  std::set<int> entered;
  auto walk = [&](auto& self, const std::string& folderPath) -> void {
    int wd = ::inotify_add_watch(inotify_, folderPath.c_str(), kMask);
    // Watch descriptors identify inodes, so a folder reached again through a link returns early
    // here. Because isFolder and opendir follow links, linked folders are entered.
    if (wd < 0 || !entered.insert(wd).second) return;
    watched_.try_emplace(wd, folderPath);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folderPath.c_str()), ::closedir);
    if (!dir) return;
    while (dirent* entry = ::readdir(dir.get())) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string child = folderPath + "/" + std::string(name);
      if (reportContents) changes_.note(child, ChangeDebouncer::Clock::now());
      // DT_UNKNOWN comes from file systems that do not report the type, so those entries are
      // checked with stat.
      bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_LNK ||
                         entry->d_type == DT_UNKNOWN;
      if (maybeFolder && isFolder(child)) self(self, child);
    }
  };
  walk(walk, path);
}

void RecursiveWatch::forget(const std::string& path) {
  // Matching "/a/b/" as a prefix keeps "/a/bc" from being forgotten along with "/a/b".
  std::string below = path + "/";
  for (auto it = watched_.begin(); it != watched_.end();) {
    const std::string& folder = it->second;
    if (folder == path || folder.compare(0, below.size(), below) == 0) {
      ::inotify_rm_watch(inotify_, it->first);
      it = watched_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quillmark
