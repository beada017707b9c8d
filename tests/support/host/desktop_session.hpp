// A private desktop for tests that need a real window and a session bus: an
// Xvfb server with a 1920x1080 screen and a session dbus-daemon, both started
// for the test and stopped when the object goes. Programs the test starts get
// environment() (the display, the bus and XDG folders in a temporary home);
// a test that opens windows itself calls useInThisProcess() before GTK starts.
#pragma once

#include "tests/support/child_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <map>
#include <memory>
#include <string>

namespace quillmark::testing {

class DesktopSession {
 public:
  DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;
  ~DesktopSession();

  const std::string& display() const { return display_; }
  const std::string& busAddress() const { return busAddress_; }
  const std::string& home() const { return home_.path(); }
  std::string configHome() const { return home() + "/.config"; }
  std::string dataHome() const { return home() + "/.local/share"; }

  std::map<std::string, std::string> environment() const;
  void useInThisProcess() const;

 private:
  TempDir home_;
  std::unique_ptr<ChildProcess> xvfb_;
  std::unique_ptr<ChildProcess> bus_;
  std::string display_;
  std::string busAddress_;
};

}  // namespace quillmark::testing
