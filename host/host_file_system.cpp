/*
 * Every file operation runs on the worker pool and first checks its path against the guard under
 * its own command. Writing, mkdir, rename and remove also hand the guard's change check to the
 * file service. Watches start on the pool and post their reports back to the calling thread's
 * loop. The port keeps each Watching in watches_, and the returned closure ends it.
 */
#include "host/host_file_system.hpp"

#include "platform/file_service.hpp"
#include "platform/linux/recursive_watch.hpp"

#include <algorithm>

namespace quillmark {

namespace {

// The listener of one watch, on the loop thread. Reports travel to it through
// weak references, so that neither the watch's thread nor a report still on
// its way keeps it, or calls it once the watch has ended.
struct ListenerSlot {
  FileSystemPort::WatchListener listener;
};

}  // namespace

// watches_ holds the strong reference to each Watching; the unwatch closure holds only a weak one.
struct HostFileSystem::Watching {
  std::shared_ptr<ListenerSlot> slot;
  std::shared_ptr<RecursiveWatch> watch;
};

HostFileSystem::HostFileSystem(const AccessGuard& guard, WorkerPool& pool)
    : guard_(guard), pool_(pool) {}

HostFileSystem::~HostFileSystem() = default;

Task<bool> HostFileSystem::exists(std::string path) {
  return offLoop(pool_, [&guard = guard_, path = std::move(path)] {
    guard.checkPath(commands::kExists, path);
    return files::exists(path);
  });
}

Task<std::vector<DirEntry>> HostFileSystem::readDir(std::string path) {
  return offLoop(pool_, [&guard = guard_, path = std::move(path)] {
    guard.checkPath(commands::kReadDir, path);
    return files::readDir(path);
  });
}

Task<std::string> HostFileSystem::readFile(std::string path) {
  return offLoop(pool_, [&guard = guard_, path = std::move(path)] {
    guard.checkPath(commands::kReadFile, path);
    return files::readFile(path);
  });
}

Task<std::string> HostFileSystem::readTextFile(std::string path) {
  return offLoop(pool_, [&guard = guard_, path = std::move(path)] {
    guard.checkPath(commands::kReadTextFile, path);
    return files::readTextFile(path);
  });
}

Task<void> HostFileSystem::writeFile(std::string path, std::string bytes) {
  return offLoop(pool_, [&guard = guard_, path = std::move(path), bytes = std::move(bytes)] {
    guard.checkPath(commands::kWriteFile, path);
    files::writeFile(path, bytes, guard.changeCheck(commands::kWriteFile));
  });
}

Task<void> HostFileSystem::mkdir(std::string path) {
  return offLoop(pool_, [&guard = guard_, path = std::move(path)] {
    guard.checkPath(commands::kMkdir, path);
    files::mkdir(path, guard.changeCheck(commands::kMkdir));
  });
}

Task<void> HostFileSystem::rename(std::string from, std::string to) {
  return offLoop(pool_, [&guard = guard_, from = std::move(from), to = std::move(to)] {
    // Both ends of a rename must pass the rename grant; if either fails, the file service is never
    // reached.
    guard.checkPath(commands::kRename, from);
    guard.checkPath(commands::kRename, to);
    files::rename(from, to, guard.changeCheck(commands::kRename));
  });
}

Task<void> HostFileSystem::remove(std::string path) {
  return offLoop(pool_, [&guard = guard_, path = std::move(path)] {
    guard.checkPath(commands::kRemove, path);
    files::remove(path, guard.changeCheck(commands::kRemove));
  });
}

Task<FileStatus> HostFileSystem::stat(std::string path) {
  return offLoop(pool_, [&guard = guard_, path = std::move(path)] {
    guard.checkPath(commands::kStat, path);
    return files::stat(path);
  });
}

Task<FileStatus> HostFileSystem::lstat(std::string path) {
  return offLoop(pool_, [&guard = guard_, path = std::move(path)] {
    guard.checkPath(commands::kLstat, path);
    return files::lstat(path);
  });
}

Task<FileSystemPort::Unwatch> HostFileSystem::watch(std::vector<std::string> folders,
                                                     WatchListener listener) {
  auto slot = std::make_shared<ListenerSlot>(ListenerSlot{std::move(listener)});
  // The loop is captured here, on the calling thread, so reports from the watch's own thread are
  // posted back to it.
  RecursiveWatch::Report report = [loop = &Loop::current(),
                                   weak = std::weak_ptr<ListenerSlot>(slot)](
                                      std::vector<std::string> paths) {
    loop->post([weak, paths = std::move(paths)] {
      // The lock fails once unwatch has reset the slot or the port has gone, so a late report is
      // dropped.
      if (std::shared_ptr<ListenerSlot> target = weak.lock()) target->listener(paths);
    });
  };
  // Walking the folders to watch them reads the disk too.
  auto start = [&guard = guard_, folders = std::move(folders), report = std::move(report)] {
    // Every folder is checked before the watch is built, so one refused folder means no folder is
    // watched.
    for (const std::string& folder : folders) guard.checkPath(commands::kWatch, folder);
    return std::make_shared<RecursiveWatch>(folders, report);
  };
  std::shared_ptr<RecursiveWatch> started = co_await offLoop(pool_, std::move(start));
  auto watching = std::make_shared<Watching>(Watching{std::move(slot), std::move(started)});
  watches_.push_back(watching);

  // The watch lives while this port does; ending it lets go of the listener at
  // once, so a report already posted finds nobody.
  co_return [this, weak = std::weak_ptr<Watching>(watching)] {
    // A second call, or a call after the port has gone, finds the Watching expired and returns
    // before touching this.
    std::shared_ptr<Watching> ending = weak.lock();
    if (!ending) return;
    // If this check throws, the watch stays in place.
    guard_.checkCommand(commands::kUnwatch);
    std::erase(watches_, ending);
    // The local ending keeps the Watching alive past the erase, so the slot and the watch are
    // reset explicitly here.
    ending->slot.reset();
    ending->watch.reset();
  };
}

}  // namespace quillmark
