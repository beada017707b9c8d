/*
 * Starts Xvfb and then a session dbus-daemon in a temporary home, learns each one's display or
 * address from the first line it prints, and hands tests the matching environment.
 */
#include "tests/support/host/desktop_session.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quillmark::testing {

namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

DesktopSession::DesktopSession() {
  for (const char* folder : {"/.config", "/.local/share", "/.cache", "/runtime"}) {
    std::filesystem::create_directories(home() + folder);
  }
  // The runtime folder is made owner-only, as XDG_RUNTIME_DIR requires.
  std::filesystem::permissions(home() + "/runtime", std::filesystem::perms::owner_all);

  // Xvfb picks a free display itself and writes its number once it accepts
  // connections.
  xvfb_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
      "-noreset"}, std::map<std::string, std::string>{}, home());
  // Output such as "1" followed by a newline becomes the display ":1"; if no line arrives within
  // 20 seconds, the constructor throws with Xvfb's error output.
  if (!xvfb_->waitForOutput("\n", std::chrono::seconds(20))) {
    throw std::runtime_error("Xvfb did not start: " + xvfb_->errors());
  }
  display_ = ":" + firstLine(xvfb_->output());

  // A bare session bus: nothing is activated on demand (no portals, no
  // accessibility bus), so the program meets only what the test starts.
  std::string config = home() + "/session-bus.conf";
  std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << home() << R"(/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  // --print-address=1 writes the bus address to standard output, which is read the same way.
  bus_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
      "--print-address=1"}, std::map<std::string, std::string>{}, home());
  if (!bus_->waitForOutput("\n", std::chrono::seconds(20))) {
    throw std::runtime_error("dbus-daemon did not start: " + bus_->errors());
  }
  busAddress_ = firstLine(bus_->output());
}

DesktopSession::~DesktopSession() {
  // Both children stop before the temporary home, declared first, is removed.
  bus_.reset();
  xvfb_.reset();
}

std::map<std::string, std::string> DesktopSession::environment() const {
  // WAYLAND_DISPLAY is empty so that useInThisProcess unsets it, and GDK_BACKEND forces X11;
  // NO_AT_BRIDGE keeps GTK from looking for the accessibility bus.
  return {
      {"DISPLAY", display_},
      {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
      {"HOME", home()},
      {"XDG_CONFIG_HOME", configHome()},
      {"XDG_DATA_HOME", dataHome()},
      {"XDG_CACHE_HOME", home() + "/.cache"},
      {"XDG_RUNTIME_DIR", home() + "/runtime"},
      {"GDK_BACKEND", "x11"},
      {"WAYLAND_DISPLAY", ""},
      {"NO_AT_BRIDGE", "1"},
  };
}

void DesktopSession::useInThisProcess() const {
  for (auto& [name, value] : environment()) {
    // Empty values unset the variable instead of setting it to an empty string.
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
}

}  // namespace quillmark::testing
