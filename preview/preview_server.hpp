// PreviewServer: the example screens' development server. It serves the
// embedded page on 127.0.0.1 only, as the window serves it but with its own
// origin as the shell's IPC and asset origins, and carries the page's messages
// over HTTP (the page's runtime falls back to this when it has no bridge of the
// window):
//   GET /ipc/screens?<the page's query>
//       opens a page load (a PreviewSession): a long-lived answer of one JSON
//       object a line (application/x-ndjson), first {"session": id}, then what
//       the session sends. The page load ends, its service, screens and timers
//       freed, when this answer closes.
//   POST /ipc/<id>
//       one message of the page as the body: 204, or 404 for no such page load.
//   GET anything else: a file of the page, or 404.
// It runs on the thread-default GLib main context of the thread that makes it,
// whose loop is `program`; everything but the constructor's failure happens
// there. Loop thread only.
#pragma once

#include "preview/example_screens.hpp"
#include "ui/async/loop.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace quillmark {

class PreviewServer {
 public:
  static constexpr unsigned kDefaultPort = 4200;

  // Listens on 127.0.0.1 at `port` (0: any free port). Throws
  // std::runtime_error "cannot serve the example screens on port <port>: ..."
  // when it cannot.
  PreviewServer(Loop& program, ExampleScreens examples, unsigned port = kDefaultPort);
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;
  ~PreviewServer();

  // "http://127.0.0.1:<port>/".
  std::string url() const;
  // The page loads open now.
  std::size_t openPages() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillmark
