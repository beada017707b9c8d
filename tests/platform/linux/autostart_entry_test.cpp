#include "platform/linux/autostart_entry.hpp"

#include "platform/file_service.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/text/paths.hpp"

#include <gio/gdesktopappinfo.h>
#include <sys/stat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using ::testing::HasSubstr;

// The arguments GLib's own launcher would run for the entry's Exec line.
std::vector<std::string> launchedArguments(const std::string& entryPath) {
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entryPath.c_str());
  if (info == nullptr) return {};
  std::string commandLine = g_app_info_get_commandline(G_APP_INFO(info));
  g_object_unref(info);
  int argc = 0;
  char** argv = nullptr;
  std::vector<std::string> args;
  if (g_shell_parse_argv(commandLine.c_str(), &argc, &argv, nullptr)) {
    // GLib keeps a doubled percent sign as written; the launcher turns it into one.
    for (int i = 0; i < argc; ++i) {
      std::string arg = argv[i];
      for (std::size_t at = arg.find("%%"); at != std::string::npos; at = arg.find("%%", at + 1)) {
        arg.erase(at, 1);
      }
      args.push_back(arg);
    }
    g_strfreev(argv);
  }
  return args;
}

TEST(AutostartEntry, StartsTheProgramMinimized) {
  EXPECT_EQ(autostartEntryText("Quillmark", "/opt/quillmark/quillmark", {"--minimized"}),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Quillmark\n"
            "Exec=/opt/quillmark/quillmark --minimized\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  // A percent sign would start a field code.
  EXPECT_THAT(autostartEntryText("Quillmark", "/opt/100%/quillmark", {"--minimized"}),
              HasSubstr("\nExec=/opt/100%%/quillmark --minimized\n"));
}

TEST(AutostartEntry, AnyExecutablePathReachesTheLauncherUnchanged) {
  testing::TempDir dir;
  // GLib only accepts an entry whose program exists, so each one is made.
  const char* folders[] = {
      "/plain",
      "/My Programs",
      "/it's \"quoted\"",
      "/$HOME/`x`/back\\slash",
      "/a;b&c|d*e?f#g(h)i~j<k>",
  };
  for (const char* folder : folders) {
    std::string executable = dir.path() + folder + "/quillmark";
    files::mkdir(parentPath(executable));
    files::writeFile(executable, "#!/bin/sh\n");
    ::chmod(executable.c_str(), 0755);
    std::string path = dir.path() + "/Quillmark.desktop";
    AutostartEntry entry(path, "Quillmark", executable, {"--minimized"});
    entry.enable();
    EXPECT_EQ(launchedArguments(path), (std::vector<std::string>{executable, "--minimized"}))
        << executable;
  }
}

TEST(AutostartEntry, EnableAndDisable) {
  testing::TempDir dir;
  std::string path = dir.path() + "/config/autostart/Quillmark.desktop";
  AutostartEntry entry(path, "Quillmark", thisExecutable(), {"--minimized"});
  EXPECT_FALSE(entry.isEnabled());
  entry.disable();  // nothing to remove is fine

  entry.enable();
  EXPECT_TRUE(entry.isEnabled());
  EXPECT_EQ(launchedArguments(path), (std::vector<std::string>{thisExecutable(), "--minimized"}));
  entry.enable();  // again: the same one entry
  EXPECT_EQ(files::readDir(dir.path() + "/config/autostart").size(), 1u);

  entry.disable();
  EXPECT_FALSE(entry.isEnabled());
  EXPECT_FALSE(files::exists(path));
}

// Desktops switch an entry off without removing it: XFCE, LXQt and others write
// Hidden=true (which counts as no entry at all), GNOME
// X-GNOME-Autostart-enabled=false. Only the entry's own group counts, and only
// the two boolean values the desktop entry format knows.
TEST(AutostartEntry, AnEntryTheDesktopSwitchedOffIsOff) {
  testing::TempDir dir;
  std::string path = dir.path() + "/autostart/Quillmark.desktop";
  AutostartEntry entry(path, "Quillmark", thisExecutable(), {"--minimized"});
  const std::string head = "[Desktop Entry]\nType=Application\nName=Quillmark\nExec=quillmark --minimized\n";
  const struct {
    std::string text;
    bool enabled;
  } cases[] = {
      {head, true},
      {head + "Hidden=true\n", false},
      {head + "X-GNOME-Autostart-enabled=false\n", false},
      {head + "Hidden = true \n", false},
      {head + "X-GNOME-Autostart-enabled=false\r\n", false},
      {"# written by a session manager\n\n[Desktop Entry]\nHidden=true\nName=Quillmark\n", false},
      {head + "Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {head + "#Hidden=true\n", true},
      {head + "Hidden[de]=true\n", true},
      {head + "Hidden=True\nX-GNOME-Autostart-enabled=0\n", true},
      {head + "[Desktop Action Quiet]\nHidden=true\nX-GNOME-Autostart-enabled=false\n", true},
      {"[Desktop Action Quiet]\nHidden=false\n" + head + "X-GNOME-Autostart-enabled=false\n", false},
      {head + "X-GNOME-Autostart-enabled=false\nHidden=false\n", false},
  };
  files::mkdir(parentPath(path));
  for (const auto& c : cases) {
    files::writeFile(path, c.text);
    EXPECT_EQ(entry.isEnabled(), c.enabled) << c.text;
  }

  // Switching it on from the window writes the entry anew, switched on.
  files::writeFile(path, head + "Hidden=true\nX-GNOME-Autostart-enabled=false\n");
  entry.enable();
  EXPECT_TRUE(entry.isEnabled());
  EXPECT_EQ(files::readFile(path), autostartEntryText("Quillmark", thisExecutable(), {"--minimized"}));
}

TEST(AutostartEntry, ThisExecutableIsTheRunningProgram) {
  EXPECT_EQ(baseName(thisExecutable()), "test_platform_linux");
}

}  // namespace
}  // namespace quillmark
