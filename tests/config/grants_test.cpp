/*
 * Checks the main capability built from a sample service root and invite link. It covers which
 * paths the file scopes let through, which URLs the fetch and open scopes allow, which commands
 * the process scope runs, and how many commands each host service is granted with which scope. As
 * the table of scoped commands below assigns them, scopes 1 to 7 are reading, 8 to 11 writing, 12
 * to 16 fetching, 17 opening a URL and 18 running a process.
 */
#include "config/grants.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// Built once and shared by every test; each numbered scope is looked up in it with scope(n).
const Capability& capability() {
  static const Capability built =
      mainCapability("https://svc.example/root/", "https://chat.example/invite");
  return built;
}

// A path counts as readable only when all seven read scopes allow it. The EXPECT_EQ fails the test
// if some of them allow it and others do not, so the read scopes must stay in step. folders holds
// the folders the user picked, which widen the grant.
bool readable(const std::string& path, PathStyle style, std::span<const std::string> folders = {}) {
  bool all = true, any = false;
  for (int scope = 1; scope <= 7; ++scope) {
    bool allowed = capability().scope(scope).allowsPath(path, folders, style);
    all = all && allowed;
    any = any || allowed;
  }
  EXPECT_EQ(all, any) << "the read scopes disagree on " << path;
  return all;
}

// The same check over the write scopes 8 to 11 (open, write, writeFile, mkdir, rename and remove).
bool writable(const std::string& path, PathStyle style, std::span<const std::string> folders = {}) {
  bool all = true, any = false;
  for (int scope = 8; scope <= 11; ++scope) {
    bool allowed = capability().scope(scope).allowsPath(path, folders, style);
    all = all && allowed;
    any = any || allowed;
  }
  EXPECT_EQ(all, any) << "the write scopes disagree on " << path;
  return all;
}

TEST(Grants, FileScopesUnderTheDefaultInstallRoots) {
  struct Case {
    std::string path;
    PathStyle style;
    bool read;
    bool write;
  };
  // The default install roots: the two Windows program folders and the POSIX applications folder.
  // Each case pairs a path with its path style.
  const std::string x86 = "C:\\Program Files (x86)\\World of Warcraft";
  const std::string x64 = "C:\\Program Files\\World of Warcraft";
  const std::string mac = "/Applications/World of Warcraft";
  const auto win = PathStyle::Windows;
  const auto posix = PathStyle::Posix;
  // Reading reaches the root and its .build.info, each _*_ folder and its .flavor.info, the WTF
  // and Account listings, files below Account and all of Interface. Writing reaches only Interface
  // and what is below it, including the staging and backup folders.
  const Case cases[] = {
      {x86, win, true, false},
      {x86 + "\\.build.info", win, true, false},
      {x86 + "\\Data", win, false, false},
      {x86 + "\\_retail_", win, true, false},
      {x86 + "\\_retail_\\.flavor.info", win, true, false},
      {x86 + "\\_retail_\\Wow.exe", win, false, false},
      // WTF may be listed, but a file right in it is neither WTF nor below Account.
      {x86 + "\\_retail_\\WTF", win, true, false},
      {x86 + "\\_retail_\\WTF\\Config.wtf", win, false, false},
      {x86 + "\\_retail_\\WTF\\Account", win, true, false},
      {x86 + "\\_retail_\\WTF\\Account\\ACC\\SavedVariables\\Quillmark.lua", win, true, false},
      {x64 + "\\_classic_era_\\WTF\\Account\\ACC\\Realm\\Char\\SavedVariables\\Quillmark.lua", win,
       true, false},
      {x64 + "\\_classic_era_\\Interface", win, true, true},
      {x64 + "\\_classic_era_\\Interface\\AddOns\\Quillmark\\Quillmark.toc", win, true, true},
      {x64 + "\\_classic_era_\\Interface\\.quillmark-staging\\Quillmark", win, true, true},
      {x64 + "\\_classic_era_\\Interface\\.quillmark-backup", win, true, true},
      {"c:/program files/world of warcraft/_RETAIL_/interface/addons", win, true, true},
      {x64 + "\\_retail_\\Interface\\..\\WTF\\Account\\ACC\\x.lua", win, false, false},
      {mac + "/_classic_era_/Interface/AddOns/Quillmark", posix, true, true},
      {mac + "/_classic_era_/WTF/Account/ACC/SavedVariables/Quillmark.lua", posix, true, false},
      {mac + "/_classic_era_/interface/AddOns", posix, false, false},
      // Another drive is granted only once the user picks it.
      {"D:\\Games\\World of Warcraft\\_retail_\\Interface\\AddOns", win, false, false},
  };
  // No picked folders are passed here, so only the built-in roots apply.
  for (const auto& c : cases) {
    EXPECT_EQ(readable(c.path, c.style), c.read) << c.path;
    EXPECT_EQ(writable(c.path, c.style), c.write) << c.path;
  }
}

TEST(Grants, APickedFolderIsGrantedWithEverythingBelowForEveryFileOperation) {
  // A picked folder grants itself and everything below it to both reading and writing. Its
  // siblings are still refused, even one that shares a name prefix such as _retail_2, as are files
  // in its parent and paths that climb out with dot-dot.
  const std::vector<std::string> picked = {"D:\\Games\\World of Warcraft\\_retail_"};
  const auto win = PathStyle::Windows;
  EXPECT_TRUE(readable("D:\\Games\\World of Warcraft\\_retail_", win, picked));
  EXPECT_TRUE(
      writable("D:\\Games\\World of Warcraft\\_retail_\\WTF\\Account\\A\\x.lua", win, picked));
  // Windows matching ignores letter case and the separator, so this lower-case, forward-slash
  // spelling still falls inside the picked folder.
  EXPECT_TRUE(writable("d:/games/world of warcraft/_retail_/Interface/AddOns", win, picked));
  EXPECT_FALSE(readable("D:\\Games\\World of Warcraft\\_retail_2\\x", win, picked));
  EXPECT_FALSE(readable("D:\\Games\\World of Warcraft\\.build.info", win, picked));
  EXPECT_FALSE(writable("D:\\Games\\World of Warcraft\\_retail_\\..\\x", win, picked));
}

// Fetch scopes 12 to 16 allow only https URLs strictly below root/api/ on the service host at the
// default port. Scope 17 also allows the exact invite link.
TEST(Grants, UrlScopesAllowOnlyTheServiceApiAndTheInvite) {
  struct Case {
    const char* url;
    bool fetch;
    bool open;
  };
  // Scheme and host compare without regard to case, and an explicit :443 equals the default port.
  // Refused are the bare root, api without a slash, apis, another path, http, another port or
  // host, dot segments even when percent-encoded, userinfo, a backslash, a space, and a URL with
  // no scheme or host.
  const Case cases[] = {
      {"https://svc.example/root/api/me", true, true},
      {"https://svc.example/root/api/device/verify?code=ABCD-1234#top", true, true},
      {"HTTPS://SVC.EXAMPLE:443/root/api/me", true, true},
      {"https://svc.example/root/", false, false},
      {"https://svc.example/root/api", false, false},
      {"https://svc.example/root/apis/me", false, false},
      {"https://svc.example/other/api/me", false, false},
      {"http://svc.example/root/api/me", false, false},
      {"https://svc.example:8443/root/api/me", false, false},
      {"https://evil.example/root/api/me", false, false},
      {"https://chat.example/invite", false, true},
      {"https://chat.example/invite/other", false, false},
      // Text that a browser or a server would read another way.
      {"https://svc.example/root/api/../admin", false, false},
      {"https://svc.example/root/api/%2E%2e/admin", false, false},
      {"https://svc.example/root/api/./me", false, false},
      {"https://svc.example@evil.example/root/api/me", false, false},
      {"https://evil.example\\@svc.example/root/api/me", false, false},
      {"https://evil.example@svc.example/root/api/me", false, false},
      {"https://svc.example/root/api/me two", false, false},
      {"/root/api/me", false, false},
  };
  for (const auto& c : cases) {
    for (int scope = 12; scope <= 16; ++scope) {
      EXPECT_EQ(capability().scope(scope).allowsUrl(c.url), c.fetch) << c.url << " scope " << scope;
    }
    // The invite must match exactly; a path below it is refused.
    EXPECT_EQ(capability().scope(17).allowsUrl(c.url), c.open) << c.url;
  }
}

// Scope 18 finds a command only when the name and the whole argument list match exactly, including
// argument order, count and letter case.
TEST(Grants, ProcessRunnerStartsOnlyTheFixedCommandsWithTheirExactArguments) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* program;  // null when refused
  };
  const Case cases[] = {
      {"tasklist", {"/FO", "CSV", "/NH"}, "tasklist"},
      {"ps", {"-axco", "command"}, "ps"},
      {"tasklist", {"/FO", "CSV"}, nullptr},
      {"tasklist", {"/FO", "CSV", "/NH", "/V"}, nullptr},
      {"tasklist", {"/NH", "/FO", "CSV"}, nullptr},
      {"tasklist", {"/fo", "csv", "/nh"}, nullptr},
      {"TASKLIST", {"/FO", "CSV", "/NH"}, nullptr},
      {"ps", {"-axco", "command", "-e"}, nullptr},
      {"cmd", {"/c", "tasklist"}, nullptr},
  };
  for (const auto& c : cases) {
    // findCommand returns null for a refused call. For an allowed call the entry names the program
    // to run, and no entry here is a sidecar.
    const CommandEntry* entry = capability().scope(18).findCommand(c.name, c.args);
    ASSERT_EQ(entry != nullptr, c.program != nullptr) << c.name;
    if (entry != nullptr) {
      EXPECT_EQ(entry->program, c.program);
      EXPECT_FALSE(entry->sidecar);
    }
  }
}

// Every grant must be findable for the main window, and the number of grants for each host service
// must equal this table. Adding or dropping any command changes these counts.
TEST(Grants, CommandsAreGrantedPerServiceWithTheirScopes) {
  const std::map<HostService, int> perService = {
      {HostService::App, 9}, {HostService::Autostart, 3}, {HostService::CommandLine, 1},
      {HostService::Dialog, 1}, {HostService::Event, 4}, {HostService::File, 14},
      {HostService::Http, 5}, {HostService::Image, 5}, {HostService::Menu, 22},
      {HostService::Opener, 1}, {HostService::OsFacts, 2}, {HostService::Path, 8},
      {HostService::ProcessControl, 2}, {HostService::Resources, 1},
      {HostService::ProcessRunner, 1},
      {HostService::SettingsStore, 14}, {HostService::Vault, 9}, {HostService::Tray, 12},
      {HostService::Updater, 4}, {HostService::WebView, 4}, {HostService::Window, 35},
  };
  // Services without grants stay absent from counted, so the map comparison also fails when a
  // service is missing or extra.
  std::map<HostService, int> counted;
  for (const Grant& grant : capability().grants) {
    ++counted[grant.command.service];
    EXPECT_NE(capability().find(grant.command, "main"), nullptr) << commandName(grant.command);
  }
  EXPECT_EQ(counted, perService);

  // Scope 0 marks a grant without a scope, as unwatch shows. The other 20 entries here must be all
  // the scoped grants, because withScope has to come to exactly 20.
  const std::pair<Command, int> scoped[] = {
      {commands::kExists, 1},      {commands::kReadDir, 2},      {commands::kReadFile, 3},
      {commands::kReadTextFile, 4}, {commands::kStat, 5},        {commands::kLstat, 6},
      {commands::kWatch, 7},       {commands::kOpen, 8},         {commands::kWrite, 8},
      {commands::kWriteFile, 8},   {commands::kMkdir, 9},        {commands::kRename, 10},
      {commands::kRemove, 11},     {commands::kUnwatch, 0},      {commands::kFetch, 12},
      {commands::kFetchCancel, 13}, {commands::kFetchSend, 14},  {commands::kFetchReadBody, 15},
      {commands::kFetchCancelBody, 16}, {commands::kOpenUrl, 17}, {commands::kExecute, 18},
  };
  int withScope = 0;
  for (const Grant& grant : capability().grants) withScope += grant.scope != 0;
  EXPECT_EQ(withScope, 20);
  for (const auto& [command, scope] : scoped) {
    const Grant* grant = capability().find(command, "main");
    ASSERT_NE(grant, nullptr) << commandName(command);
    EXPECT_EQ(grant->scope, scope) << commandName(command);
  }
}

// Commands of granted services that are left out find no grant. Neither does any window label
// other than main, even one that starts with main.
TEST(Grants, CommandsLeftOutAndOtherWindowsAreNotGranted) {
  const Command refused[] = {
      {HostService::Dialog, "message"},    {HostService::Dialog, "confirm"},
      {HostService::ProcessRunner, "open"}, {HostService::ProcessRunner, "spawn"},
      {HostService::ProcessRunner, "kill"}, {HostService::ProcessRunner, "stdinWrite"},
      {HostService::File, "read"},          {HostService::File, "seek"},
      {HostService::File, "truncate"},      {HostService::Vault, "destroy"},
      {HostService::Vault, "removeSecret"}, {HostService::Window, "setSize"},
      {HostService::Window, "setTitle"},    {HostService::Window, "maximize"},
  };
  for (const Command& command : refused) {
    EXPECT_EQ(capability().find(command, "main"), nullptr) << commandName(command);
  }
  EXPECT_EQ(capability().find(commands::kReadFile, "other"), nullptr);
  EXPECT_EQ(capability().find(commands::kReadFile, "main-2"), nullptr);
}

}  // namespace
}  // namespace quillmark
