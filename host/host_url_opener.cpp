/*
 * Opens URLs on the worker pool, running the grant check and then the browser hand-off there, off
 * the loop thread.
 */
#include "host/host_url_opener.hpp"

#include "platform/linux/browser_opener.hpp"

namespace quillmark {

HostUrlOpener::HostUrlOpener(const AccessGuard& guard, WorkerPool& pool)
    : guard_(guard), pool_(pool) {}

Task<void> HostUrlOpener::openUrl(std::string url) {
  return offLoop(pool_, [&guard = guard_, url = std::move(url)] {
    guard.checkUrl(commands::kOpenUrl, url);
    openInBrowser(url);
  });
}

}  // namespace quillmark
