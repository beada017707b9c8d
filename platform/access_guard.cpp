/*
 * Checks commands and their arguments against a capability for one window label. checkCommand
 * finds the grant, scopedGrant also requires a nonzero scope, and fileGrant further requires a
 * file-service command with a scope no higher than 11, so each check builds on the one before.
 * checkPath first matches the path text against the granted folders and then, for write scopes,
 * matches the resolved path against the folders' real locations. changeCheck returns a closure
 * that repeats the second test. checkUrl and checkProcess ask the scope about the URL or the
 * program.
 */
#include "platform/access_guard.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "platform/linux/real_path.hpp"

namespace quillmark {

namespace {

// Scopes 8 and above change files, scope numbers above 11 are not file scopes, and rename and
// remove are 10 and 11.
constexpr int kFirstWriteScope = 8;
constexpr int kLastFileScope = 11;
constexpr int kRenameScope = 10;
constexpr int kRemoveScope = 11;

// Whether the path, links resolved, still lies in a write grant, the granted
// folders counted where they really were when granted.
bool leadsIntoWriteGrant(const Scope& scope, int number, const std::string& path,
                         const std::vector<std::string>& realFolders) {
  // Renaming and removing act on the entry itself: a link there moves or goes,
  // and what it points to stays untouched.
  FinalLink last = number == kRenameScope || number == kRemoveScope ? FinalLink::Keep
                                                                     : FinalLink::Follow;
  // Example: a path that names a link inside a write grant but points outside passes the text
  // test, yet resolves outside and is refused here. For a removal the link itself is kept, so the
  // removal is judged by where the link sits.
  try {
    return scope.allowsPath(realPath(path, last), realFolders, kNativePathStyle);
  } catch (const std::system_error&) {
    // Any system error during resolution refuses the path.
    return false;  // where the path leads cannot be told
  }
}

}  // namespace

AccessGuard::AccessGuard(const Capability& capability, const PersistedScope& folders,
                         std::string windowLabel)
    : capability_(capability), folders_(folders), windowLabel_(std::move(windowLabel)) {}

const Grant& AccessGuard::checkCommand(Command command) const {
  const Grant* grant = capability_.find(command, windowLabel_);
  if (grant == nullptr) throw AccessRefused("command " + commandName(command) + " is not allowed");
  return *grant;
}

const Grant& AccessGuard::scopedGrant(Command command) const {
  const Grant& grant = checkCommand(command);
  // Reaching here with scope 0 is a programming error, hence logic_error rather than
  // AccessRefused.
  if (grant.scope == 0) throw std::logic_error(commandName(command) + " has no scope to check");
  return grant;
}

const Grant& AccessGuard::fileGrant(Command command) const {
  const Grant& grant = scopedGrant(command);
  // Example: a granted file command with scope 12, or a granted command of another service, throws
  // logic_error here.
  if (command.service != HostService::File || grant.scope > kLastFileScope) {
    throw std::logic_error(commandName(command) + " takes no path");
  }
  return grant;
}

void AccessGuard::checkPath(Command command, const std::string& path) const {
  const Grant& grant = fileGrant(command);
  const Scope& scope = capability_.scope(grant.scope);
  // The cheap text test runs first; only write scopes then pay for resolving links.
  if (!scope.allowsPath(path, folders_.folders(), kNativePathStyle)) throw PathRefused(path);
  if (grant.scope >= kFirstWriteScope &&
      !leadsIntoWriteGrant(scope, grant.scope, path, folders_.realFolders())) {
    throw PathRefused(path);
  }
}

files::MayChange AccessGuard::changeCheck(Command command) const {
  const Grant& grant = fileGrant(command);
  // Read scopes 1 to 7 get no change check.
  if (grant.scope < kFirstWriteScope) throw std::logic_error(commandName(command) + " changes nothing");
  const Scope& scope = capability_.scope(grant.scope);
  // The closure holds references into the guard's capability and persisted scope, and it reads
  // realFolders() on each call, so it sees folders granted after it was made.
  return [&scope, &folders = folders_](const std::string& path, const std::string& real) {
    if (!scope.allowsPath(real, folders.realFolders(), kNativePathStyle)) throw PathRefused(path);
  };
}

void AccessGuard::checkUrl(Command command, const std::string& url) const {
  const Grant& grant = scopedGrant(command);
  // A scope with no URL entries was never meant to take a URL, so this is a logic error rather
  // than a refusal.
  if (capability_.scope(grant.scope).urls.empty()) {
    throw std::logic_error(commandName(command) + " takes no URL");
  }
  if (!capability_.scope(grant.scope).allowsUrl(url)) throw AccessRefused("forbidden url: " + url);
}

const CommandEntry& AccessGuard::checkProcess(std::string_view name,
                                              std::span<const std::string> args) const {
  const Grant& grant = scopedGrant(commands::kExecute);
  // The scope of kExecute's grant alone decides; the name and arguments together select the entry.
  const CommandEntry* entry = capability_.scope(grant.scope).findCommand(name, args);
  if (entry == nullptr) throw AccessRefused("forbidden command: " + std::string(name));
  return *entry;
}

}  // namespace quillmark
