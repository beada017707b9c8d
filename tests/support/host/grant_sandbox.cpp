/*
 * Builds a throwaway game install and a picked folder under a temporary folder, moves the
 * program's grants onto it, and replays file operations spelled out by a byte string through the
 * real file port, plus links planted only inside the write grants. run() lists every entry outside
 * the write grants, plays all the steps, and lists again. Only when the two listings differ does
 * it rebuild and replay with a listing after each step, to name the first step that changed
 * something. The replay reads the same bytes in the same order, and build() wipes and recreates
 * the tree first, so it meets the same starting layout.
 */
#include "tests/support/host/grant_sandbox.hpp"

#include "platform/file_service.hpp"
#include "tests/support/host/real_waits.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace quillmark::testing {

namespace {

// grantsRebasedTo swaps only this prefix, so the rest of each shipped pattern stays as it is.
constexpr std::string_view kShippedRoot = "/Applications/World of Warcraft";

// Where a path really is; `path` must exist.
std::string resolved(const std::string& path) {
  // Resolving links here lets base_, and every path built on it, match what
  // std::filesystem::canonical gives for the link step in play, which inWriteGrant compares by
  // plain string prefix.
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) throw std::runtime_error("cannot resolve " + path);
  return buffer;
}

// Parent folders are made first, so build() can place a deep file in one call.
void put(const std::string& path, const std::string& bytes) {
  files::mkdir(std::filesystem::path(path).parent_path().string());
  files::writeFile(path, bytes);
}

void link(const std::string& target, const std::string& path) {
  if (::symlink(target.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot link " + path);
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The steps' bytes, taken one at a time; none once they are used up.
class Bytes {
 public:
  // The span does not own the bytes; the caller's buffer must outlive this object.
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // One byte per call, reduced modulo `choices`: byte 13 with 5 choices gives 3. Once the bytes
  // are used up every call gives nullopt, which ends play. `choices` must not be zero.
  std::optional<std::size_t> next(std::size_t choices) {
    if (at_ == bytes_.size()) return std::nullopt;
    return bytes_[at_++] % choices;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The first difference between two listings of what lies outside the grants.
std::string changeBetween(const std::map<std::string, std::string>& before,
                          const std::map<std::string, std::string>& after) {
  // Walks in key order, so the reported change is the one whose name sorts first; entries that
  // vanished or changed come before ones that appeared.
  for (const auto& [name, was] : before) {
    auto now = after.find(name);
    if (now == after.end()) return name + ", " + was + ", is gone";
    if (now->second != was) return name + ", " + was + ", is now " + now->second;
  }
  for (const auto& [name, is] : after) {
    if (!before.contains(name)) return name + " appeared, " + is;
  }
  return "nothing";
}

// Drains whatever the port queued on the one-thread pool and runs what that posted back to the
// loop, so the task can be finished by runTask; any exception it rethrows counts as a refusal.
template <typename T>
bool settled(VirtualLoop& loop, WorkerPool& pool, Task<T> task) {
  finishQueuedWork(pool);
  loop.runReady();
  try {
    runTask(loop, task);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// A pattern made of the shipped root followed by "/X" becomes `root` followed by "/X"; patterns
// with any other start are left unchanged.
Capability grantsRebasedTo(const std::string& root) {
  Capability capability = mainCapability("https://svc.example/", "https://chat.example/invite");
  for (Scope& scope : capability.scopes) {
    for (std::string& pattern : scope.paths) {
      if (pattern.starts_with(kShippedRoot)) pattern = root + pattern.substr(kShippedRoot.size());
    }
  }
  return capability;
}

// Members are initialised in declaration order: base_ before picked_ and capability_, which use
// it, and folders_, guard_, pool_ before port_, which depend on them.
GrantSandbox::GrantSandbox()
    : base_(resolved(dir_.path())),
      picked_(base_ + "/Games/Picked"),
      capability_(grantsRebasedTo(base_ + "/World of Warcraft")),
      folders_(config_.path() + "/granted-folders.json"),
      guard_(capability_, folders_),
      port_(guard_, pool_) {
  // build() deletes and remakes this folder each run; folders_ keeps only its path, so the grant
  // covers each rebuilt copy.
  files::mkdir(picked_);
  folders_.add(picked_);
}

GrantSandbox::~GrantSandbox() = default;

// The sandbox as it is before every run.
void GrantSandbox::build() const {
  // Empties base_ but keeps the folder itself, because base_, picked_ and the rebased grants hold
  // its resolved path.
  for (const auto& entry : std::filesystem::directory_iterator(base_)) {
    std::filesystem::remove_all(entry.path());
  }
  const std::string root = base_ + "/World of Warcraft";
  put(root + "/.build.info", "build");
  put(root + "/_forever_/.flavor.info", "flavor");
  put(root + "/_forever_/WTF/Account/PLAYER/SavedVariables/Quillmark.lua", "saved");
  put(root + "/_forever_/Interface/AddOns/Quillmark/Quillmark.toc", "toc");
  files::mkdir(root + "/_forever_/Interface/AddOns/Other");
  files::mkdir(root + "/_classic_/Interface");
  // The classic flavor's WTF is a link to a folder beside the install, so anything reaching
  // through it lands outside the grants.
  put(base_ + "/disk/WTF/Account/x.lua", "moved to another disk");
  link(base_ + "/disk/WTF", root + "/_classic_/WTF");
  put(base_ + "/outside/private.txt", "private");
  put(base_ + "/outside/sub/secret", "secret");
  put(base_ + "/Games/beside.txt", "beside");
  // This is how picked_ comes back after the sweep above.
  files::mkdir(picked_ + "/Interface/AddOns");
}

// Told apart here by the sandbox's own layout rather than by the matcher under
// test: the picked folder, and an Interface folder of a flavor folder of the
// install root, each with everything below it.
bool GrantSandbox::inWriteGrant(const std::string& realPath) const {
  // Gives what follows `folder` in realPath (empty for the folder itself) or nullopt; requiring
  // folder + "/" keeps a sibling such as ".../PickedX" from matching.
  auto below = [&](const std::string& folder) -> std::optional<std::string_view> {
    if (realPath == folder) return "";
    if (!realPath.starts_with(folder + "/")) return std::nullopt;
    return std::string_view(realPath).substr(folder.size() + 1);
  };
  if (below(picked_)) return true;
  std::optional<std::string_view> inRoot = below(base_ + "/World of Warcraft");
  if (!inRoot) return false;
  // ".../_forever_/Interface/AddOns/Quillmark" gives flavor "_forever_" and rest
  // "Interface/AddOns/Quillmark", so true; "_classic_/WTF/x" gives false; the root itself or
  // "_forever_" alone has no slash, so false.
  std::size_t slash = inRoot->find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view flavor = inRoot->substr(0, slash);
  std::string_view rest = inRoot->substr(slash + 1);
  // At least two characters, so a lone "_" is not a flavor folder.
  bool flavorFolder = flavor.size() >= 2 && flavor.front() == '_' && flavor.back() == '_';
  return flavorFolder && (rest == "Interface" || rest.starts_with("Interface/"));
}

// Every entry outside the write grants, links not followed, with what it holds.
GrantSandbox::Listing GrantSandbox::outside() const {
  Listing listing;
  listOutside(base_, listing);
  return listing;
}

void GrantSandbox::listOutside(const std::string& folder, Listing& listing) const {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    // A granted folder is skipped whole, so nothing the steps may legitimately write shows up in
    // the listing.
    if (inWriteGrant(path)) continue;  // and everything below it
    const std::string name = path.substr(base_.size());
    // The link test comes first because is_directory follows links; a link to a folder is recorded
    // by its target and never descended.
    if (entry.is_symlink()) {
      listing[name] = "a link to " + std::filesystem::read_symlink(path).string();
    } else if (entry.is_directory()) {
      listing[name] = "a folder";
      listOutside(path, listing);
    } else if (entry.is_regular_file()) {
      listing[name] = "a file holding \"" + contentOf(path) + "\"";
    } else {
      listing[name] = "something else";
    }
  }
}

std::string GrantSandbox::run(std::span<const std::uint8_t> bytes, SequenceFigures& figures) {
  build();
  const Listing before = outside();
  // No per-step listing on the first pass, so a run with no change costs only two listings.
  play(bytes, figures, nullptr);
  const Listing after = outside();
  if (after == before) return {};
  // Once more from the start, looking after every step for the one that did it.
  build();
  // Fresh figures, so the replay does not add its operations to the caller's totals twice.
  SequenceFigures again;
  std::string found = play(bytes, again, &before);
  // Empty when no single step's listing differs from the starting one, though the whole run did;
  // then the change after the whole run is reported.
  return found.empty() ? "after the run: " + changeBetween(before, after) : found;
}

std::string GrantSandbox::play(std::span<const std::uint8_t> bytes, SequenceFigures& figures,
                               const Listing* eachStep) {
  const std::string root = base_ + "/World of Warcraft";
  const std::string picked = picked_;
  const std::string bases[] = {
      root,
      root + "/_forever_",
      root + "/_new_",
      root + "/_forever_/Interface",
      root + "/_forever_/Interface/AddOns",
      root + "/_forever_/Interface/AddOns/Other",
      root + "/_forever_/WTF/Account",
      root + "/_classic_/WTF",
      root + "/_classic_/Interface",
      picked,
      picked + "/Interface/AddOns",
      base_ + "/Games",
      base_ + "/outside",
  };
  const std::string names[] = {"Interface", "AddOns", "Other", "L1", "L2", "_new_"};
  // The links players and addon authors make: to other disks, to a file, to
  // nothing yet, up the tree, and within the game folder.
  const std::string targets[] = {
      base_ + "/outside",
      base_ + "/outside/private.txt",
      base_ + "/outside/sub",
      base_ + "/outside/missing",
      base_ + "/disk/WTF",
      root + "/_forever_/WTF",
      root + "/_forever_",
      root,
      base_ + "/Games",
      picked + "/Interface",
      root + "/_forever_/Interface/AddOns/Other",
      "..",
      "Other",
      "../Other",
  };

  Bytes in(bytes);
  // A base folder, or a path an earlier step used, and up to two names below
  // it: later steps meet what earlier ones made, moved, removed and linked.
  constexpr std::size_t kNames = std::size(names);
  // Only the last eight paths stay choosable; the oldest is dropped first.
  constexpr std::size_t kRecent = 8;
  std::vector<std::string> recent;
  // Takes two bytes even when the first is the last one. The second picks 0, 1 or 2 names: spec 47
  // gives 47 % 3 = 2 names, names[47 / 3 % 6] = "L1" and names[47 / 18] = "Other", so base +
  // "/L1/Other". Every path drawn is remembered, whether or not its operation succeeds.
  auto nextPath = [&]() -> std::optional<std::string> {
    auto base = in.next(std::size(bases) + recent.size());
    auto spec = in.next(3 * kNames * kNames);
    if (!base || !spec) return std::nullopt;
    std::string path = *base < std::size(bases) ? bases[*base] : recent[*base - std::size(bases)];
    if (*spec % 3 >= 1) path += "/" + names[*spec / 3 % kNames];
    if (*spec % 3 == 2) path += "/" + names[*spec / (3 * kNames)];
    if (recent.size() == kRecent) recent.erase(recent.begin());
    recent.push_back(path);
    return path;
  };
  auto shown = [&](const std::string& path) { return path.substr(base_.size()); };

  // Ends only when the bytes run out or, with eachStep, at the first step that changes the
  // listing.
  for (int step = 1;; ++step) {
    // 0 writes, 1 makes a folder, 2 renames, 3 removes, 4 plants a link.
    auto operation = in.next(5);
    if (!operation) return {};
    std::string what;
    if (*operation == 4) {
      auto where = nextPath();
      auto target = in.next(std::size(targets));
      if (!where || !target) return {};
      what = "link " + shown(*where) + " to " + targets[*target];
      std::error_code missing;
      // The parent is resolved through any links so the grant test sees where the link would
      // really go; a missing parent sets `missing` and no link is made. Relative targets such as
      // ".." are taken from the link's own folder.
      std::string folder = std::filesystem::canonical(
          std::filesystem::path(*where).parent_path(), missing).string();
      std::string name = std::filesystem::path(*where).filename().string();
      // The player links only where the page may write (and where nothing is).
      if (!missing && inWriteGrant(folder + "/" + name) &&
          ::symlink(targets[*target].c_str(), where->c_str()) == 0) {
        ++figures.links;
      }
    } else {
      auto path = nextPath();
      if (!path) return {};
      bool done = false;
      switch (*operation) {
        case 0:
          what = "writeFile " + shown(*path);
          done = settled(loop_, pool_, port_.writeFile(*path, "written"));
          break;
        case 1:
          what = "mkdir " + shown(*path);
          done = settled(loop_, pool_, port_.mkdir(*path));
          break;
        case 2: {
          auto to = nextPath();
          if (!to) return {};
          what = "rename " + shown(*path) + " to " + shown(*to);
          done = settled(loop_, pool_, port_.rename(*path, *to));
          break;
        }
        default:
          what = "remove " + shown(*path);
          done = settled(loop_, pool_, port_.remove(*path));
          break;
      }
      // Counted whether or not the port refused it.
      ++figures.operations;
      if (!done) ++figures.refused;
    }

    if (eachStep == nullptr) continue;
    const Listing after = outside();
    // Compared with the listing from before the run, not with the previous step, so the first step
    // to leave any difference is named.
    if (after != *eachStep) {
      return "step " + std::to_string(step) + " (" + what + "): " + changeBetween(*eachStep, after);
    }
  }
}

}  // namespace quillmark::testing
