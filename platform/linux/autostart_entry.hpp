// The program's autostart entry: an XDG desktop entry in the autostart folder
// that the desktop runs at login. It is registered while the file exists and
// no desktop has switched it off in it (Hidden=true, the format's "no entry at
// all", or GNOME's X-GNOME-Autostart-enabled=false). Blocking; any thread.
#pragma once

#include "platform/linux/process_arguments.hpp"  // thisExecutable, what an entry usually starts

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class AutostartEntry {
 public:
  // `entryPath` is the .desktop file; the entry starts `executable` with `args`.
  AutostartEntry(std::string entryPath, std::string name, std::string executable,
                 std::vector<std::string> args);

  // Throws std::system_error when the entry is there but cannot be read.
  bool isEnabled() const;
  // Writes the entry (atomically), replacing one that is there, switched off
  // or not.
  void enable() const;
  // Removes the entry; fine when there is none.
  void disable() const;

 private:
  std::string entryPath_;
  std::string name_;
  std::string executable_;
  std::vector<std::string> args_;
};

// The text of a desktop entry named `name` whose Exec line starts `executable`
// with `args`, each quoted and escaped as the desktop entry format wants.
std::string autostartEntryText(std::string_view name, std::string_view executable,
                               const std::vector<std::string>& args);

}  // namespace quillmark
