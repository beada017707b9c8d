/*
 * Answers access questions from the grants table. It names services and commands for messages, and
 * tests paths, URLs and process-runner requests against a scope's allow entries. It also finds the
 * grant of a command for a calling window. Capability::find yields a grant whose scope number,
 * when it is not zero, selects a Scope through Capability::scope. That Scope's methods then test
 * the argument.
 */
#include "config/grants.hpp"

#include <algorithm>

#include "config/url_pattern.hpp"
#include "config/wildcard.hpp"

namespace quillmark {

std::string_view hostServiceName(HostService service) {
  switch (service) {
    case HostService::App: return "app";
    case HostService::Autostart: return "autostart";
    case HostService::CommandLine: return "commandLine";
    case HostService::Dialog: return "dialog";
    case HostService::Event: return "event";
    case HostService::File: return "file";
    case HostService::Http: return "http";
    case HostService::Image: return "image";
    case HostService::Menu: return "menu";
    case HostService::Opener: return "opener";
    case HostService::OsFacts: return "osFacts";
    case HostService::Path: return "path";
    case HostService::ProcessControl: return "processControl";
    case HostService::Resources: return "resources";
    case HostService::ProcessRunner: return "processRunner";
    case HostService::SettingsStore: return "settingsStore";
    case HostService::Vault: return "vault";
    case HostService::Tray: return "tray";
    case HostService::Updater: return "updater";
    case HostService::WebView: return "webView";
    case HostService::Window: return "window";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer,
  // because the switch covers every enumerator.
  return "unknown";
}

std::string commandName(Command command) {
  return std::string(hostServiceName(command.service)) + "." + std::string(command.operation);
}

bool Scope::allowsPath(std::string_view path, std::span<const std::string> folders,
                       PathStyle style) const {
  // A text match against any pattern is enough; otherwise the path must lie in a run-time folder.
  // Both tests refuse any path that cleanPathParts rejects, so a malformed path passes neither.
  return std::ranges::any_of(paths, [&](const std::string& pattern) {
           return matchPathPattern(pattern, path, style);
         }) ||
         std::ranges::any_of(folders, [&](const std::string& folder) {
           return pathWithinFolder(path, folder, style);
         });
}

bool Scope::allowsUrl(std::string_view url) const {
  return std::ranges::any_of(
      urls, [&](const std::string& pattern) { return matchUrlPattern(pattern, url); });
}

const CommandEntry* Scope::findCommand(std::string_view name,
                                       std::span<const std::string> args) const {
  for (const CommandEntry& entry : commands) {
    // The name and the whole argument list must both match; for example "tasklist" with only
    // {"/FO", "CSV"} fails because one argument is missing.
    if (entry.name == name && std::ranges::equal(entry.args, args)) return &entry;
  }
  return nullptr;
}

const Grant* Capability::find(Command command, std::string_view windowLabel) const {
  // The window is checked first, so a label that matches no pattern gets null even for a command
  // the table grants.
  bool forWindow = std::ranges::any_of(
      windows, [&](const std::string& pattern) { return matchWildcard(pattern, windowLabel); });
  if (!forWindow) return nullptr;
  // Grants compare by service and operation together, and the first equal entry in table order is
  // returned.
  auto grant = std::ranges::find(grants, command, &Grant::command);
  return grant == grants.end() ? nullptr : &*grant;
}

}  // namespace quillmark
