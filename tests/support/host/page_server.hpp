// PageServer: the program's embedded page on a loopback HTTP server, for the
// browser tests, served as ServedPage serves it: with the content security
// policy for the server's own origin and the script hashes added. Pictures below "/us/icons/"
// stand for the icon host: those a test adds are served, every other one is
// missing (404), as a name the icon host does not know; the server counts
// what is asked of it. It is no example-screen server: the page's request for
// that bridge (ipc/screens) is not found, at once or once a test lets it go.
#pragma once

#include "platform/mutex.hpp"
#include "platform/served_page.hpp"
#include "tests/support/host/loopback_server.hpp"

#include <condition_variable>
#include <map>
#include <string>

namespace quillmark::testing {

class PageServer {
 public:
  // `icons`: the pictures by path below "/us/icons/" ("36/classicon_mage.jpg").
  explicit PageServer(std::map<std::string, std::string> icons = {});

  ~PageServer();

  // "http://127.0.0.1:<port>/" and `path`.
  std::string url(std::string_view path = "") const { return server_.url(path); }

  // Every picture asked for, by its path below "/us/icons/", with how often.
  std::map<std::string, int> iconRequests();
  // The answer to the bridge's request waits until releaseBridge().
  void holdBridge();
  void releaseBridge();

 private:
  Mutex mutex_;
  std::condition_variable released_;
  bool held_ GUARDED_BY(mutex_) = false;
  std::map<std::string, int> iconRequests_ GUARDED_BY(mutex_);
  LoopbackServer server_;
  ServedPage page_;
  std::map<std::string, std::string> icons_;
};

// A small picture (a PNG, which browsers take whatever the type says).
std::string testPicture();

}  // namespace quillmark::testing
