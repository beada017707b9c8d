/*
 * Serves the embedded page, test icons and a holdable bridge route from one LoopbackServer that
 * starts in the constructor. Icon requests are counted under mutex_, the bridge handler blocks
 * while held_ is set, and the destructor releases it before stopping so no handler is left
 * waiting.
 */
#include "tests/support/host/page_server.hpp"

#include "ui/text/coding.hpp"

namespace quillmark::testing {

namespace {

std::string originOf(const LoopbackServer& server) {
  std::string url = server.url();
  return url.substr(0, url.size() - 1);
}

}  // namespace

PageServer::PageServer(std::map<std::string, std::string> icons)
    : page_(originOf(server_)),
      icons_(std::move(icons)) {
  // Added before the catch-all "/.*" route below, which would also match these paths.
  server_.routes().Get(R"(/us/icons/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    {
      MutexLock lock(mutex_);
      // Counted before the lookup, so pictures that get a 404 are counted too.
      ++iconRequests_[request.matches[1].str()];
    }
    auto found = icons_.find(request.matches[1].str());
    if (found == icons_.end()) {
      response.status = 404;
      return;
    }
    response.set_content(found->second, "image/jpeg");
  });
  server_.routes().Get("/ipc/screens", [this](const httplib::Request&, httplib::Response& response) {
    MutexLock lock(mutex_);
    while (held_) lock.wait(released_);
    response.status = 404;
  });
  server_.routes().Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    std::optional<PageFile> file = page_.find(request.path);
    if (!file) {
      response.status = 404;
      return;
    }
    if (!file->policy.empty()) response.set_header("Content-Security-Policy", file->policy);
    response.set_content(file->bytes, file->contentType);
  });
  server_.start();
}

PageServer::~PageServer() {
  // Releases first, so a bridge handler blocked in its wait can return while the server stops.
  releaseBridge();
  server_.stop();
}

std::map<std::string, int> PageServer::iconRequests() {
  MutexLock lock(mutex_);
  return iconRequests_;
}

void PageServer::holdBridge() {
  MutexLock lock(mutex_);
  held_ = true;
}

void PageServer::releaseBridge() {
  {
    MutexLock lock(mutex_);
    held_ = false;
  }
  // Notified after the lock is dropped, so woken handlers can take the mutex at once.
  released_.notify_all();
}

std::string testPicture() {
  // 8 by 8 pixels of the theme's mid gold.
  return base64Decode(
             "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGM4NssVK2IYWhIAQG9pQbKZF9sAAAAASUVORK5CYII=")
      .value();
}

}  // namespace quillmark::testing
