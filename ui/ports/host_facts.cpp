/*
 * Narrows the reported platform to three values and wraps the host-name operation so it falls back
 * instead of failing.
 */
#include "ui/ports/host_facts.hpp"

namespace quillmark {

namespace {

// Any failure of the host call is swallowed. An empty name is kept as given.
Task<std::string> nameOrFallback(HostName hostName) {
  std::optional<std::string> name;
  try {
    name = co_await hostName();
  } catch (...) {
  }
  co_return name.value_or("this computer");
}

}  // namespace

std::string platformValue(std::string_view reported) {
  if (reported == "windows" || reported == "macos") return std::string(reported);
  return "linux";
}

DeviceName makeDeviceName(HostName hostName) {
  // The lambda owns hostName and hands a copy to each call.
  return [hostName = std::move(hostName)] { return nameOrFallback(hostName); };
}

}  // namespace quillmark
