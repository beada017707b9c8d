#include "platform/linux/autostart_entry.hpp"

#include "platform/file_service.hpp"
#include "platform/linux/atomic_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace quillmark {

namespace {

// One argument of an Exec line: quoted when it holds a reserved character,
// with '"', '`', '$' and '\' escaped inside the quotes, and '%' doubled so it
// is not taken for a field code.
std::string execArgument(std::string_view arg) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
  std::string out = quote ? "\"" : "";
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// A value as the desktop entry file stores strings: backslashes and control
// characters escaped.
std::string entryValue(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

AutostartEntry::AutostartEntry(std::string entryPath, std::string name, std::string executable,
                               std::vector<std::string> args)
    : entryPath_(std::move(entryPath)),
      name_(std::move(name)),
      executable_(std::move(executable)),
      args_(std::move(args)) {}

bool AutostartEntry::isEnabled() const { return files::exists(entryPath_); }

void AutostartEntry::enable() const {
  writeFileAtomically(entryPath_, autostartEntryText(name_, executable_, args_));
}

void AutostartEntry::disable() const {
  if (::unlink(entryPath_.c_str()) != 0 && errno != ENOENT) {
    throw std::system_error(errno, std::generic_category(), "cannot remove " + entryPath_);
  }
}

std::string autostartEntryText(std::string_view name, std::string_view executable,
                               const std::vector<std::string>& args) {
  std::string exec = execArgument(executable);
  for (const auto& arg : args) exec += " " + execArgument(arg);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + entryValue(name) + "\n"
         "Exec=" + entryValue(exec) + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace quillmark
