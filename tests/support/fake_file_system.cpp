/*
 * Keeps the tree as a map from "/"-joined segment keys to nodes, so a folder's entries are the
 * keys starting with its key plus "/", and the root is the empty key with no node. find walks a
 * path one segment at a time, splicing link targets in front of what remains, and the set-up calls
 * and port operations resolve paths through it. Port operations run inside later(): begin records
 * the call and applies the failure rules before anything changes. Each change goes to changed(),
 * which batches paths for the watchers behind one 500 ms timer.
 */
#include "tests/support/fake_file_system.hpp"

#include "tests/support/later.hpp"
#include "ui/text/paths.hpp"
#include "ui/text/utf8_text.hpp"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <stdexcept>
#include <system_error>

namespace quillmark::testing {

namespace {

// Throws the errno as a generic-category system_error whose message begins "cannot <what>", so
// callers can compare the error code.
[[noreturn]] void failWith(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), "cannot " + what);
}

// True when folder's segments are a prefix of path's, so a watch covers its own folder too; whole
// segments are compared, so "a/bc" is not below "a/b".
bool below(const std::vector<std::string>& path, const std::vector<std::string>& folder) {
  return path.size() >= folder.size() && std::equal(folder.begin(), folder.end(), path.begin());
}

}  // namespace

// Joins with "/" whichever separators the path used; no segments give the empty key, which is the
// root's.
std::string FakeFileSystem::keyOf(const std::vector<std::string>& segments) {
  std::string key;
  for (const auto& segment : segments) {
    if (!key.empty()) key += '/';
    key += segment;
  }
  return key;
}

// Cancels a pending report so its callback cannot run on a destroyed fake; the loop it was started
// on must still exist.
FakeFileSystem::~FakeFileSystem() {
  if (reportTimer_ != 0 && timerLoop_ != nullptr) timerLoop_->cancelTimer(reportTimer_);
}

// Setting up --------------------------------------------------------------------

void FakeFileSystem::addFile(const std::string& path, std::string bytes,
                             std::optional<std::int64_t> mtime) {
  makeFolders(parentPath(path));
  // Made after the parents exist, so the path can only be missing at its last segment or through a
  // link.
  Found found = find(path, true);
  Node file{Kind::File, std::move(bytes), "", mtime.value_or(now()), 0};
  // A file the path leads to, through links too, is updated in place and keeps its listing order;
  // otherwise a new node goes where the path resolved, or at the literal path when it resolved
  // nowhere.
  if (found.node != nullptr && found.node->kind == Kind::File) {
    at(found).bytes = std::move(file.bytes);
    at(found).mtime = file.mtime;
  } else {
    place(found.error == 0 ? found.segments : pathSegments(path), std::move(file));
  }
  changed(path);
}

void FakeFileSystem::addFolder(const std::string& path) {
  makeFolders(path);
  changed(path);
}

void FakeFileSystem::addLink(const std::string& path, const std::string& target) {
  makeFolders(parentPath(path));
  // The target is not checked, so dangling links can be set up; a node already at the literal path
  // is replaced.
  place(pathSegments(path), Node{Kind::Link, "", target, now(), 0});
  changed(path);
}

void FakeFileSystem::setMtime(const std::string& path, std::int64_t mtime) {
  Found found = find(path, true);
  // Links are followed, so this sets the target's time; the root has no node and is refused as
  // well.
  if (found.node == nullptr) throw std::invalid_argument("no such file in the fake: " + path);
  at(found).mtime = mtime;
  changed(path);
}

void FakeFileSystem::erase(const std::string& path) {
  // Uses the literal segments without following links, so erasing a link removes the link and not
  // its target; the "/" suffix keeps "a/bc" from matching "a/b".
  std::string key = keyOf(pathSegments(path));
  std::erase_if(nodes_, [&](const auto& entry) {
    return entry.first == key || entry.first.starts_with(key + "/");
  });
  changed(path);
}

// Dangling links, link loops and paths through files all count as absent.
bool FakeFileSystem::has(const std::string& path) const { return find(path, true).error == 0; }

std::optional<std::string> FakeFileSystem::contents(const std::string& path) const {
  Found found = find(path, true);
  if (found.node == nullptr || found.node->kind != Kind::File) return std::nullopt;
  return found.node->bytes;
}

std::vector<std::string> FakeFileSystem::names(const std::string& path) const {
  Found found = find(path, true);
  // Files, links that lead to files and missing paths list as empty.
  if (!found.isFolder()) return {};
  // The prefix comes from the resolved segments, so listing through a link lists its target's
  // entries.
  std::string prefix = keyOf(found.segments);
  if (!prefix.empty()) prefix += '/';
  std::vector<std::pair<std::uint64_t, std::string>> children;
  // Keys sharing the prefix sit together in the sorted map; only those with no further "/" are
  // direct children.
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
    std::string rest = it->first.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) children.emplace_back(it->second.order, rest);
  }
  // Order numbers are unique, so sorting the (order, name) pairs gives creation order and the
  // names never decide it.
  std::sort(children.begin(), children.end());
  std::vector<std::string> result;
  for (auto& child : children) result.push_back(std::move(child.second));
  return result;
}

// Failures and watches ------------------------------------------------------------

void FakeFileSystem::failWhen(FailureRule rule) { rules_.push_back(std::move(rule)); }

// The path is compared with the call's path exactly as passed, before any resolution.
void FakeFileSystem::fail(FsOp op, const std::string& path, const std::string& message) {
  failWhen([op, path, message](const FsCall& call) -> std::optional<std::string> {
    if (call.op == op && call.path == path) return message;
    return std::nullopt;
  });
}

void FakeFileSystem::clearFailures() { rules_.clear(); }

std::size_t FakeFileSystem::activeWatches() const {
  return static_cast<std::size_t>(std::count_if(watchers_.begin(), watchers_.end(),
                                                [](const auto& watcher) { return watcher->active; }));
}

void FakeFileSystem::report(const std::vector<std::string>& paths) { deliver(paths); }

void FakeFileSystem::changed(const std::string& path) {
  // With no active watch nothing is queued, so changes made before a watch starts are never
  // reported.
  if (activeWatches() == 0) return;
  // A path changed twice in one batch is reported once, at its first position.
  if (std::find(pending_.begin(), pending_.end(), path) == pending_.end()) pending_.push_back(path);
  // Kept so the destructor can cancel the timer on the loop that owns it.
  timerLoop_ = &Loop::current();
  // Restarting the timer on each change makes a burst arrive together 500 ms after its last
  // change: changes at 0, 300 and 700 ms are delivered at 1200 ms.
  if (reportTimer_ != 0) timerLoop_->cancelTimer(reportTimer_);
  reportTimer_ = timerLoop_->startTimer(500, [this] {
    reportTimer_ = 0;
    // pending_ is emptied before delivery, so changes a listener makes start a new batch.
    deliver(std::exchange(pending_, {}));
  });
}

void FakeFileSystem::deliver(const std::vector<std::string>& paths) {
  // A copy: a listener may start or end watches.
  std::vector<std::shared_ptr<Watcher>> watchers = watchers_;
  for (const auto& watcher : watchers) {
    std::vector<std::string> covered;
    for (const auto& path : paths) {
      // Reported paths are matched by their literal segments, without following links.
      std::vector<std::string> segments = pathSegments(path);
      if (std::any_of(watcher->folders.begin(), watcher->folders.end(),
                      [&](const auto& folder) { return below(segments, folder); })) {
        covered.push_back(path);
      }
    }
    // active is read at this point, so a watch ended by an earlier listener in the same delivery
    // gets nothing.
    if (watcher->active && !covered.empty()) watcher->listener(covered);
  }
}

// The tree ------------------------------------------------------------------------

std::int64_t FakeFileSystem::now() const { return Loop::current().nowMs(); }

FakeFileSystem::Found FakeFileSystem::find(const std::string& path, bool followLast) const {
  // A deque lets link targets be pushed in front of the segments still to walk.
  std::deque<std::string> rest(0);
  for (auto& segment : pathSegments(path)) rest.push_back(std::move(segment));
  Found found;
  int links = 0;
  while (!rest.empty()) {
    found.segments.push_back(std::move(rest.front()));
    rest.pop_front();
    auto it = nodes_.find(keyOf(found.segments));
    // On a miss the remaining segments are appended, so segments name the spot where a new node
    // would go.
    if (it == nodes_.end()) {
      found.node = nullptr;
      found.error = ENOENT;
      for (auto& segment : rest) found.segments.push_back(std::move(segment));
      return found;
    }
    found.node = &it->second;
    // A link with more path after it is always followed; the last one only when followLast is set,
    // which lstat, remove and the source of a rename clear.
    if (found.node->kind == Kind::Link && (followLast || !rest.empty())) {
      // More than 40 link hops ends with ELOOP, which stops cycles such as a link to itself.
      if (++links > 40) {
        found.error = ELOOP;
        return found;
      }
      // Targets are absolute, so the walk restarts from the root with the target's segments ahead
      // of the rest: with /x linking to /a, the path /x/f continues as a, f.
      std::vector<std::string> target = pathSegments(found.node->target);
      rest.insert(rest.begin(), target.begin(), target.end());
      found.segments.clear();
      found.node = nullptr;
    } else if (found.node->kind == Kind::File && !rest.empty()) {
      found.error = ENOTDIR;
      return found;
    }
  }
  // An empty path, or one whose links end at the root, returns no node and error 0, which callers
  // treat as the root folder.
  return found;
}

FakeFileSystem::Found FakeFileSystem::existing(const std::string& path, bool followLast,
                                               const std::string& what) const {
  Found found = find(path, followLast);
  if (found.error != 0) failWith(found.error, what + " " + path);
  return found;
}

void FakeFileSystem::place(const std::vector<std::string>& segments, Node node) {
  // Each placement takes a new, larger order number, so a replaced node moves to the end of its
  // folder's listing.
  node.order = ++made_;
  nodes_[keyOf(segments)] = std::move(node);
}

void FakeFileSystem::makeFolders(const std::string& path) {
  std::vector<std::string> segments = pathSegments(path);
  // Each prefix is resolved afresh, so a link among the parents leads the later folders into its
  // target.
  for (std::size_t n = 1; n <= segments.size(); ++n) {
    std::string prefix = keyOf({segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(n)});
    Found found = find(prefix, true);
    if (found.error == ENOENT && found.node == nullptr) {
      // Made where the links so far lead.
      place(found.segments, Node{Kind::Folder, "", "", now(), 0});
    } else if (found.error != 0 || !found.isFolder()) {
      // An existing folder is accepted, so making one that exists succeeds; anything else there
      // fails with EEXIST at the last segment and ENOTDIR above it.
      failWith(found.error != 0 ? found.error : (n == segments.size() ? EEXIST : ENOTDIR),
           "make folder " + path);
    }
  }
}

FileStatus FakeFileSystem::statusOf(const Found& found) const {
  FileStatus status;
  // Only the root arrives without a node, since callers fail on errors first; it reports as a
  // folder with the other fields left at their defaults.
  if (found.node == nullptr) {
    status.isDirectory = true;
    return status;
  }
  status.isFile = found.node->kind == Kind::File;
  status.isDirectory = found.node->kind == Kind::Folder;
  status.isSymlink = found.node->kind == Kind::Link;
  // A link's size is the length of its target text, as lstat reports for a symlink.
  status.size = status.isFile ? found.node->bytes.size() : status.isSymlink ? found.node->target.size() : 0;
  status.mtime = found.node->mtime;
  return status;
}

void FakeFileSystem::begin(FsOp op, const std::string& path, const std::string& to) {
  // Recorded before the rules run, so calls that fail still appear in calls().
  calls_.push_back(FsCall{op, path, to});
  // The first rule that gives a message decides; later rules are not asked.
  for (const auto& rule : rules_) {
    std::optional<std::string> message = rule(calls_.back());
    if (!message) continue;
    // The host's refusal comes as its own kind, as the real port's does.
    constexpr std::string_view kRefused = "forbidden path: ";
    if (message->starts_with(kRefused)) throw PathRefused(message->substr(kRefused.size()));
    throw std::runtime_error(*message);
  }
}

// The port ------------------------------------------------------------------------

Task<bool> FakeFileSystem::exists(std::string path) {
  // begin runs inside the deferred work, so recording and injected failures happen on the later
  // turn, not at the call.
  return later([this, path] {
    begin(FsOp::Exists, path);
    // Dangling links, loops and paths through files answer false rather than failing.
    return find(path, true).error == 0;
  });
}

Task<std::vector<DirEntry>> FakeFileSystem::readDir(std::string path) {
  return later([this, path] {
    begin(FsOp::ReadDir, path);
    Found found = existing(path, true, "read folder");
    if (!found.isFolder()) failWith(ENOTDIR, "read folder " + path);
    std::vector<DirEntry> entries;
    for (const auto& name : names(path)) {
      std::vector<std::string> child = found.segments;
      child.push_back(name);
      // The child key is built from the resolved segments; links in the folder are reported as
      // links, not followed.
      const Node& node = nodes_.at(keyOf(child));
      entries.push_back(DirEntry{name, node.kind == Kind::File, node.kind == Kind::Folder,
                                 node.kind == Kind::Link});
    }
    return entries;
  });
}

Task<std::string> FakeFileSystem::readFile(std::string path) {
  return later([this, path] {
    begin(FsOp::ReadFile, path);
    Found found = existing(path, true, "read file");
    // Missing paths have already failed; here the root or a folder fails with EISDIR, links having
    // been followed to their end.
    if (found.node == nullptr || found.node->kind != Kind::File) failWith(EISDIR, "read file " + path);
    return found.node->bytes;
  });
}

Task<std::string> FakeFileSystem::readTextFile(std::string path) {
  return later([this, path] {
    begin(FsOp::ReadTextFile, path);
    Found found = existing(path, true, "read file");
    if (found.node == nullptr || found.node->kind != Kind::File) failWith(EISDIR, "read file " + path);
    return decodeUtf8Text(found.node->bytes);
  });
}

Task<void> FakeFileSystem::writeFile(std::string path, std::string bytes) {
  return later([this, path, bytes = std::move(bytes)] {
    begin(FsOp::WriteFile, path);
    // The parent must already resolve to a folder; unlike addFile, writing makes no missing
    // folders.
    Found parent = find(parentPath(path), true);
    if (parent.error != 0) failWith(parent.error, "write file " + path);
    if (!parent.isFolder()) failWith(ENOTDIR, "write file " + path);
    Found found = find(path, true);
    // ENOENT only means the file is to be made; loops and paths through files fail.
    if (found.error != 0 && found.error != ENOENT) failWith(found.error, "write file " + path);
    if (found.isFolder()) failWith(EISDIR, "write file " + path);
    // Writing through a link updates the target file, and through a dangling link makes the file
    // at the target, since segments are the resolved ones.
    if (found.node != nullptr) {
      at(found).bytes = bytes;
      at(found).mtime = now();
    } else {
      place(found.segments, Node{Kind::File, bytes, "", now(), 0});
    }
    changed(path);
  });
}

Task<void> FakeFileSystem::mkdir(std::string path) {
  return later([this, path] {
    begin(FsOp::Mkdir, path);
    // Missing parents are made too, and an existing folder is no failure.
    makeFolders(path);
    changed(path);
  });
}

Task<void> FakeFileSystem::rename(std::string from, std::string to) {
  return later([this, from, to] {
    begin(FsOp::Rename, from, to);
    std::string what = "rename " + from + " to";
    // The last link is not followed, so renaming a link moves the link itself.
    Found source = find(from, false);
    if (source.error != 0) failWith(source.error, what + " " + to);
    // Only the root resolves to no node without an error; it cannot be moved.
    if (source.node == nullptr) failWith(EBUSY, what + " " + to);
    Found parent = find(parentPath(to), true);
    if (parent.error != 0 || !parent.isFolder()) failWith(parent.error != 0 ? parent.error : ENOTDIR, what + " " + to);
    Found target = find(to, false);
    // The destination is the resolved parent plus the literal last name, so a link in the parent
    // path places the node inside its target.
    std::vector<std::string> destination = parent.segments;
    destination.push_back(baseName(to));
    // An existing destination is replaced only by the same kind of entry: a folder only over an
    // empty folder, a file or link only over a non-folder.
    if (target.node != nullptr) {
      bool sourceFolder = source.node->kind == Kind::Folder;
      bool targetFolder = target.node->kind == Kind::Folder;
      if (sourceFolder && !targetFolder) failWith(ENOTDIR, what + " " + to);
      if (!sourceFolder && targetFolder) failWith(EISDIR, what + " " + to);
      if (targetFolder && !names(to).empty()) failWith(ENOTEMPTY, what + " " + to);
      erase(to);
    }
    std::string oldKey = keyOf(source.segments);
    std::string newKey = keyOf(destination);
    std::map<std::string, Node> moved;
    // The node and everything below it move by rewriting each key's prefix; they are collected in
    // a separate map so the loop never reinserts into the map it walks, and their order numbers,
    // and so their listing positions, are kept.
    for (auto it = nodes_.begin(); it != nodes_.end();) {
      if (it->first == oldKey || it->first.starts_with(oldKey + "/")) {
        moved.emplace(newKey + it->first.substr(oldKey.size()), std::move(it->second));
        it = nodes_.erase(it);
      } else {
        ++it;
      }
    }
    nodes_.merge(moved);
    // Both paths are reported, so watches on either side hear of the move.
    changed(from);
    changed(to);
  });
}

Task<void> FakeFileSystem::remove(std::string path) {
  return later([this, path] {
    begin(FsOp::Remove, path);
    // The last link is not followed, so removing a link leaves its target; a folder goes with
    // everything below it, without an emptiness check.
    Found found = existing(path, false, "remove");
    std::string key = keyOf(found.segments);
    std::erase_if(nodes_, [&](const auto& entry) {
      return entry.first == key || entry.first.starts_with(key + "/");
    });
    changed(path);
  });
}

Task<FileStatus> FakeFileSystem::stat(std::string path) {
  return later([this, path] {
    begin(FsOp::Stat, path);
    // Follows links to the end; lstat below stops at a final link and reports the link.
    return statusOf(existing(path, true, "read the status of"));
  });
}

Task<FileStatus> FakeFileSystem::lstat(std::string path) {
  return later([this, path] {
    begin(FsOp::Lstat, path);
    return statusOf(existing(path, false, "read the status of"));
  });
}

Task<FileSystemPort::Unwatch> FakeFileSystem::watch(std::vector<std::string> folders,
                                                     WatchListener listener) {
  return later([this, folders, listener]() -> Unwatch {
    // Only the first folder is recorded, so a failure rule sees that one; an empty list records
    // "".
    begin(FsOp::Watch, folders.empty() ? "" : folders.front());
    auto watcher = std::make_shared<Watcher>();
    for (const auto& folder : folders) {
      // A missing folder fails the whole watch before it is registered; folders are kept by their
      // literal segments.
      existing(folder, true, "watch");
      watcher->folders.push_back(pathSegments(folder));
    }
    watcher->listener = listener;
    watchers_.push_back(watcher);
    // The unwatch holds the watcher weakly, so calling it again after the watch has ended does
    // nothing.
    return [this, weak = std::weak_ptr<Watcher>(watcher)] {
      if (auto ending = weak.lock()) {
        // Cleared as well as removed, so a delivery already walking its copy of the list skips
        // this watcher.
        ending->active = false;
        std::erase(watchers_, ending);
      }
    };
  });
}

}  // namespace quillmark::testing
