/*
 * Keeps the names of the engine options that setWebEngineOptions added to this process's
 * environment. childEnvironment and childLaunchContext strip exactly those names from what child
 * processes receive. A name the user had set already is never recorded, so it passes through
 * unchanged.
 */
#include "platform/linux/child_environment.hpp"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace quillmark {

namespace {

// Written once, before any other thread runs; read from any thread after.
std::vector<std::string>& added() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void setWebEngineOptions() {
  const std::pair<const char*, const char*> options[] = {{"JSC_useJIT", "0"}};
  for (const auto& [name, value] : options) {
    // Skipping it keeps the user's value and keeps the name off the list.
    if (std::getenv(name) != nullptr) continue;
    ::setenv(name, value, 0);
    added().emplace_back(name);
  }
}

GStrv childEnvironment() {
  GStrv environment = g_get_environ();
  for (const std::string& name : added()) environment = g_environ_unsetenv(environment, name.c_str());
  return environment;
}

GAppLaunchContext* childLaunchContext() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const std::string& name : added()) g_app_launch_context_unsetenv(context, name.c_str());
  return context;
}

}  // namespace quillmark
