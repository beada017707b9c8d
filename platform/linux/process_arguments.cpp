/*
 * Reads the process's own command line and executable path from the kernel's /proc files.
 */
#include "platform/linux/process_arguments.hpp"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace quillmark {

std::vector<std::string> processArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t at = 0;
  // Each argument ends with a NUL, so the last one stops the loop exactly at the end, with no
  // empty trailing argument. Empty arguments in the middle are kept as "". An unreadable file
  // yields an empty list.
  while (at < all.size()) {
    std::size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

std::string thisExecutable() {
  std::string path(4096, '\0');
  // readlink does not add a terminating NUL, so the string is cut to the returned length.
  ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length < 0) throw std::system_error(errno, std::generic_category(), "cannot find the program");
  path.resize(static_cast<std::size_t>(length));
  return path;
}

}  // namespace quillmark
