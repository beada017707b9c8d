// PathRefused: the host refused a file operation because its path lies outside
// the file grants ("forbidden path: " and the path). A refusal is no failure of
// the file system: the same path may be granted again, as a folder picked in
// the folder dialog is.
#pragma once

#include <stdexcept>
#include <string>

namespace quillmark {

class PathRefused : public std::runtime_error {
 public:
  explicit PathRefused(const std::string& path) : std::runtime_error("forbidden path: " + path) {}
};

}  // namespace quillmark
