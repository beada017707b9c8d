// UrlOpener (the `opener` dependency): asks the host to open a URL in the
// system's default browser. Completes once the host has handed it on; fails
// when the host refuses the URL (outside the opener grant) or nothing can
// open it. Loop thread only.
#pragma once

#include "ui/async/task.hpp"

#include <string>

namespace quillmark {

class UrlOpener {
 public:
  UrlOpener() = default;
  UrlOpener(const UrlOpener&) = delete;
  UrlOpener& operator=(const UrlOpener&) = delete;
  virtual ~UrlOpener() = default;

  virtual Task<void> openUrl(std::string url) = 0;
};

}  // namespace quillmark
