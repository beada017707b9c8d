// HostUrlOpener: the opener port over the system browser. The URL must lie in
// the opener grant; it is handed on off the loop thread. Loop thread only; the
// guard and the pool must outlive it.
#pragma once

#include "platform/access_guard.hpp"
#include "platform/worker_pool.hpp"
#include "ui/ports/url_opener.hpp"

namespace quillmark {

class HostUrlOpener final : public UrlOpener {
 public:
  HostUrlOpener(const AccessGuard& guard, WorkerPool& pool);

  Task<void> openUrl(std::string url) override;

 private:
  const AccessGuard& guard_;
  WorkerPool& pool_;
};

}  // namespace quillmark
