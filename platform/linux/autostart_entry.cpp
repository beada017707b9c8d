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

// The text between leading and trailing blanks.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Whether a desktop switched the entry off in its [Desktop Entry] group:
// Hidden=true, or X-GNOME-Autostart-enabled=false. Only the format's two
// boolean values count; comments and other groups do not.
bool switchedOff(std::string_view text) {
  bool inEntry = false;
  bool hidden = false;
  bool enabled = true;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    std::size_t equals = line.find('=');
    if (!inEntry || equals == std::string_view::npos) continue;
    std::string_view key = trimmed(line.substr(0, equals));
    std::string_view value = trimmed(line.substr(equals + 1));
    if (value != "true" && value != "false") continue;
    if (key == "Hidden") hidden = value == "true";
    if (key == "X-GNOME-Autostart-enabled") enabled = value == "true";
  }
  return hidden || !enabled;
}

}  // namespace

AutostartEntry::AutostartEntry(std::string entryPath, std::string name, std::string executable,
                               std::vector<std::string> args)
    : entryPath_(std::move(entryPath)),
      name_(std::move(name)),
      executable_(std::move(executable)),
      args_(std::move(args)) {}

bool AutostartEntry::isEnabled() const {
  std::string text;
  try {
    text = files::readFile(entryPath_);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory) {
      return false;
    }
    throw;
  }
  return !switchedOff(text);
}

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
