// The table of grants of window "main" and its eighteen scopes.
#include "config/grants.hpp"

#include <iterator>

namespace quillmark {

namespace {

// The game's default install roots, on Windows (both program folders) and macOS.
constexpr std::string_view kInstallRoots[] = {
    "C:/Program Files (x86)/World of Warcraft",
    "C:/Program Files/World of Warcraft",
    "/Applications/World of Warcraft",
};

// Per root: the discovery files and the saved data of every flavor folder (`_*_`).
constexpr std::string_view kReadSuffixes[] = {
    "",
    "/.build.info",
    "/_*_",
    "/_*_/.flavor.info",
    "/_*_/WTF",
    "/_*_/WTF/Account",
    "/_*_/WTF/Account/**",
    "/_*_/Interface",
    "/_*_/Interface/**",
};

// Per root: only the Interface folders, where the addon lives.
constexpr std::string_view kWriteSuffixes[] = {
    "/_*_/Interface",
    "/_*_/Interface/**",
};

// One service and the operations granted on it with no scope; each operation becomes a grant of
// its own.
struct Row {
  HostService service;
  std::vector<std::string_view> operations;
};

// Commands granted without a scope, by service.
const Row kUnscoped[] = {
    {HostService::App,
     {"bundleType", "defaultWindowIcon", "identifier", "name", "registerListener",
      "removeListener", "supportsMultipleWindows", "shellVersion", "version"}},
    {HostService::Autostart, {"disable", "enable", "isEnabled"}},
    {HostService::CommandLine, {"matches"}},
    {HostService::Dialog, {"open"}},
    {HostService::Event, {"emit", "emitTo", "listen", "unlisten"}},
    {HostService::File, {"unwatch"}},
    {HostService::Image, {"fromBytes", "fromPath", "new", "pixels", "size"}},
    {HostService::Menu,
     {"append", "createDefault", "get", "insert", "isChecked", "isEnabled", "items", "new",
      "popup", "prepend", "remove", "removeAt", "setAccelerator", "setAsAppMenu",
      "setAsHelpMenu", "setAsWindowMenu", "setAsWindowsMenu", "setChecked", "setEnabled",
      "setIcon", "setText", "text"}},
    {HostService::OsFacts, {"hostname", "platform"}},
    {HostService::Path,
     {"basename", "dirname", "extname", "isAbsolute", "join", "normalize", "resolve",
      "resolveDirectory"}},
    {HostService::ProcessControl, {"exit", "restart"}},
    {HostService::Resources, {"close"}},
    {HostService::SettingsStore,
     {"clear", "delete", "entries", "get", "getStore", "has", "keys", "length", "load",
      "reload", "reset", "save", "set", "values"}},
    {HostService::Vault,
     {"createClient", "executeProcedure", "getStoreRecord", "initialize", "loadClient",
      "removeStoreRecord", "save", "saveSecret", "saveStoreRecord"}},
    {HostService::Tray,
     {"getById", "new", "removeById", "setIcon", "setIconAsTemplate", "setIconWithAsTemplate",
      "setMenu", "setShowMenuOnLeftClick", "setTempDirPath", "setTitle", "setTooltip",
      "setVisible"}},
    {HostService::Updater, {"check", "download", "downloadAndInstall", "install"}},
    {HostService::WebView, {"getAllWebviews", "toggleDevtools", "position", "size"}},
    {HostService::Window,
     {"activityName", "availableMonitors", "close", "currentMonitor", "cursorPosition",
      "getAllWindows", "hide", "innerPosition", "innerSize", "toggleMaximize", "isAlwaysOnTop",
      "isClosable", "isDecorated", "isEnabled", "isFocused", "isFullscreen", "isMaximizable",
      "isMaximized", "isMinimizable", "isMinimized", "isResizable", "isVisible", "minimize",
      "monitorFromPoint", "outerPosition", "outerSize", "primaryMonitor", "scaleFactor",
      "sceneIdentifier", "setFocus", "show", "startDragging", "theme", "title", "unminimize"}},
};

// Each scoped command with its scope number. open, write and writeFile share scope 8, so all three
// accept exactly the same paths.
const Grant kScoped[] = {
    {commands::kExists, 1},        {commands::kReadDir, 2},      {commands::kReadFile, 3},
    {commands::kReadTextFile, 4},  {commands::kStat, 5},         {commands::kLstat, 6},
    {commands::kWatch, 7},         {commands::kOpen, 8},         {commands::kWrite, 8},
    {commands::kWriteFile, 8},     {commands::kMkdir, 9},        {commands::kRename, 10},
    {commands::kRemove, 11},       {commands::kFetch, 12},       {commands::kFetchCancel, 13},
    {commands::kFetchSend, 14},    {commands::kFetchReadBody, 15},
    {commands::kFetchCancelBody, 16},
    {commands::kOpenUrl, 17},      {commands::kExecute, 18},
};

// Crosses every install root with every suffix, with roots as the outer loop. The nine read
// suffixes give 3 × 9 = 27 path entries, and the two write suffixes give 3 × 2 = 6.
std::vector<std::string> rootEntries(std::span<const std::string_view> suffixes) {
  std::vector<std::string> entries;
  for (std::string_view root : kInstallRoots) {
    for (std::string_view suffix : suffixes) {
      // Suffixes are either empty or start with "/". The empty suffix yields the bare root, and
      // the others join it without a doubled separator.
      entries.push_back(std::string(root) + std::string(suffix));
    }
  }
  return entries;
}

}  // namespace

// Builds the capability for windows labelled "main". The unscoped grants come first, each with
// scope 0, followed by the scoped table and then the eighteen scopes in numbered order.
Capability mainCapability(std::string_view serviceUrl, std::string_view discordInvite) {
  Capability capability;
  capability.identifier = "main";
  capability.windows = {"main"};
  for (const Row& row : kUnscoped) {
    for (std::string_view operation : row.operations) {
      capability.grants.push_back({{row.service, operation}, 0});
    }
  }
  capability.grants.insert(capability.grants.end(), std::begin(kScoped), std::end(kScoped));

  Scope read, write, http, opener, runner;
  read.paths = rootEntries(kReadSuffixes);
  write.paths = rootEntries(kWriteSuffixes);
  std::string api = std::string(serviceUrl) + "api/*";
  http.urls = {api};
  // Only the opener also gets the invite link; the HTTP scope holds just the API pattern, so the
  // invite link cannot be fetched.
  opener.urls = {api, std::string(discordInvite)};
  // These are the only two programs the runner can start: the process-list commands of Windows and
  // of POSIX systems. Each runs with fixed arguments, and findCommand refuses any other argument
  // list.
  runner.commands = {
      {"tasklist", "tasklist", {"/FO", "CSV", "/NH"}, false},
      {"ps", "ps", {"-axco", "command"}, false},
  };
  // A scope's number comes from its position. Scopes 1–7 are copies of the read scope, 8–11 of the
  // write scope, 12–16 of the HTTP scope, 17 is the opener and 18 the runner, matching the numbers
  // in kScoped.
  capability.scopes.assign(7, read);
  // Because of this layout, mkdir, rename and remove are limited to the Interface folders, the
  // same as the writes. Changing any count here renumbers every later scope. Capability::scope
  // throws std::out_of_range for 0 or for any number past the end.
  capability.scopes.insert(capability.scopes.end(), 4, write);
  capability.scopes.insert(capability.scopes.end(), 5, http);
  capability.scopes.push_back(opener);
  capability.scopes.push_back(runner);
  return capability;
}

}  // namespace quillmark
