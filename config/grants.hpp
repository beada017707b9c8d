// The access grants of window "main": which commands of the host services the
// interface may call, and for twenty of them the numbered scope (1 to 18) that
// bounds their argument: the paths the file service may touch, the URLs the HTTP
// service may fetch and the opener may open, the two programs the process runner
// may start. Built once with the configuration record and read-only afterwards, so
// any thread may read it. Every grant is for the locally served page; a remote page
// matches none, and nothing is denied explicitly, so there are no deny entries.
// Folders the user picks at run time are kept apart, by the persisted scope.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/path_pattern.hpp"

namespace quillmark {

enum class HostService {
  App, Autostart, CommandLine, Dialog, Event, File, Http, Image, Menu, Opener, OsFacts,
  Path, ProcessControl, Resources, ProcessRunner, SettingsStore, Vault, Tray, Updater,
  WebView, Window,
};

// The service's name in messages: "file", "http", "processRunner", ...
std::string_view hostServiceName(HostService service);

// One operation of one host service; the operation in lower camel case ("readFile").
struct Command {
  HostService service;
  std::string_view operation;

  friend bool operator==(const Command&, const Command&) = default;
};

// "file.readFile"
std::string commandName(Command command);

// The commands that carry a scope, and the file service's unwatch.
namespace commands {
inline constexpr Command kExists{HostService::File, "exists"};                // scope 1
inline constexpr Command kReadDir{HostService::File, "readDir"};              // scope 2
inline constexpr Command kReadFile{HostService::File, "readFile"};            // scope 3
inline constexpr Command kReadTextFile{HostService::File, "readTextFile"};    // scope 4
inline constexpr Command kStat{HostService::File, "stat"};                    // scope 5
inline constexpr Command kLstat{HostService::File, "lstat"};                  // scope 6
inline constexpr Command kWatch{HostService::File, "watch"};                  // scope 7
inline constexpr Command kOpen{HostService::File, "open"};                    // scope 8
inline constexpr Command kWrite{HostService::File, "write"};                  // scope 8
inline constexpr Command kWriteFile{HostService::File, "writeFile"};          // scope 8
inline constexpr Command kMkdir{HostService::File, "mkdir"};                  // scope 9
inline constexpr Command kRename{HostService::File, "rename"};                // scope 10
inline constexpr Command kRemove{HostService::File, "remove"};                // scope 11
inline constexpr Command kUnwatch{HostService::File, "unwatch"};              // no scope
inline constexpr Command kFetch{HostService::Http, "fetch"};                  // scope 12
inline constexpr Command kFetchCancel{HostService::Http, "fetchCancel"};      // scope 13
inline constexpr Command kFetchSend{HostService::Http, "fetchSend"};          // scope 14
inline constexpr Command kFetchReadBody{HostService::Http, "fetchReadBody"};  // scope 15
inline constexpr Command kFetchCancelBody{HostService::Http, "fetchCancelBody"};  // scope 16
inline constexpr Command kOpenUrl{HostService::Opener, "openUrl"};            // scope 17
inline constexpr Command kExecute{HostService::ProcessRunner, "execute"};     // scope 18
}  // namespace commands

// A program the process runner may start: asked for by `name`, it starts `program`
// with exactly `args`. `sidecar` is whether the program ships beside the executable.
struct CommandEntry {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  bool sidecar = false;
};

// The allow entries of one scope, all of the one kind its service reads.
struct Scope {
  std::vector<std::string> paths;  // path patterns (file service)
  std::vector<std::string> urls;   // URL patterns (HTTP service, opener)
  std::vector<CommandEntry> commands;  // process runner

  // Whether an entry matches the path by its text, or the path lies in one of
  // `folders` (the folders granted at run time, each with everything below it).
  bool allowsPath(std::string_view path, std::span<const std::string> folders,
                  PathStyle style) const;
  bool allowsUrl(std::string_view url) const;
  // The entry asked for by `name` whose arguments equal `args` in number and
  // order, or null.
  const CommandEntry* findCommand(std::string_view name,
                                  std::span<const std::string> args) const;
};

struct Grant {
  Command command;
  int scope = 0;  // 0: none
};

// The resolved capability "main".
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // window-label patterns the grants are for
  std::vector<Grant> grants;
  std::vector<Scope> scopes;  // scope n at index n - 1

  // The grant of `command` for a call from the window labelled `windowLabel`, or null.
  const Grant* find(Command command, std::string_view windowLabel) const;
  const Scope& scope(int number) const { return scopes.at(static_cast<std::size_t>(number - 1)); }
};

// The capability "main" with the service root (ending in "/") and the invite link
// that the HTTP and opener scopes allow.
Capability mainCapability(std::string_view serviceUrl, std::string_view discordInvite);

}  // namespace quillmark
