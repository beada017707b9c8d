// PageServer: the program's embedded page on a loopback HTTP server, for the
// browser tests, served as ServedPage serves it: with the content security
// policy for the server's own origin and the script hashes added. Pictures below "/us/icons/"
// stand for the icon host: those a test adds are served, every other one is
// missing (404), as a name the icon host does not know.
#pragma once

#include "platform/served_page.hpp"
#include "tests/support/host/loopback_server.hpp"

#include <map>
#include <string>

namespace quillmark::testing {

class PageServer {
 public:
  // `icons`: the pictures by path below "/us/icons/" ("36/classicon_mage.jpg").
  explicit PageServer(std::map<std::string, std::string> icons = {});

  // "http://127.0.0.1:<port>/" and `path`.
  std::string url(std::string_view path = "") const { return server_.url(path); }

 private:
  LoopbackServer server_;
  ServedPage page_;
  std::map<std::string, std::string> icons_;
};

// A small picture (a PNG, which browsers take whatever the type says).
std::string testPicture();

}  // namespace quillmark::testing
