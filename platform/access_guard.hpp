// The check every host service makes before it acts for the interface: is the
// command granted to the calling window, and does its argument lie inside the
// command's scope. A refused call throws before any file is touched, any
// connection made or any program started.
//
// Paths are matched by their text against the scope's entries and the folders
// granted at run time (".", ".." and relative paths never match). Reads follow
// links, since the links in a game folder are the player's. Writes, renames and
// removals (scopes 8 to 11) must also really lead, links resolved, into a write
// grant; the last part of a rename or removal is not resolved, because both act
// on a link itself, never on its target. A folder granted at run time counts
// where it really was when it was granted. The file service asks the same of
// each entry it changes once more where it acts (changeCheck), since the path
// may lead elsewhere by then.
//
// Thread-safe. The capability and the persisted scope must outlive the guard.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/grants.hpp"
#include "platform/file_service.hpp"
#include "platform/persisted_scope.hpp"
#include "ui/ports/path_refused.hpp"

namespace quillmark {

// Any other refused call: a command not granted, a URL or program outside its scope.
class AccessRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AccessGuard {
 public:
  AccessGuard(const Capability& capability, const PersistedScope& folders,
              std::string windowLabel = "main");

  // Every command: its grant, or AccessRefused "command <service>.<operation> is
  // not allowed". Enough on its own for commands without a scope and for the HTTP
  // commands that act on a request already let through.
  const Grant& checkCommand(Command command) const;

  // The file service's commands with a path (scopes 1 to 11). A rename checks
  // its old and its new path; a watch each folder. Throws PathRefused
  // ("forbidden path: " and the path), or AccessRefused when the command is not
  // granted.
  void checkPath(Command command, const std::string& path) const;

  // The check a changing file operation (scopes 8 to 11) makes where it acts:
  // the entry, where it really is, must lie in a write grant. Refuses with
  // PathRefused and the path the operation was given.
  files::MayChange changeCheck(Command command) const;

  // commands::kFetch (scope 12) and commands::kOpenUrl (scope 17). Throws
  // AccessRefused "forbidden url: <url>".
  void checkUrl(Command command, const std::string& url) const;

  // commands::kExecute (scope 18): the entry to start, whose `program` is what
  // runs. Throws AccessRefused "forbidden command: <name>" unless `args` equal
  // the entry's arguments exactly.
  const CommandEntry& checkProcess(std::string_view name, std::span<const std::string> args) const;

 private:
  const Grant& scopedGrant(Command command) const;
  const Grant& fileGrant(Command command) const;

  const Capability& capability_;
  const PersistedScope& folders_;
  const std::string windowLabel_;
};

}  // namespace quillmark
