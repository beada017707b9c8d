/*
 * Answers two system questions: a platform name fixed at compile time by which OS macro is
 * defined, and the host name from uname, or none when that call fails.
 */
#include "platform/os_facts.hpp"

#include <sys/utsname.h>

namespace quillmark {

std::string osPlatformName() {
#if defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "macos";
#elif defined(_WIN32)
  return "windows";
#elif defined(__FreeBSD__)
  return "freebsd";
#else
  return "unknown";
#endif
}

std::optional<std::string> osHostName() {
  struct utsname names;
  if (::uname(&names) != 0) return std::nullopt;
  return std::string(names.nodename);
}

}  // namespace quillmark
