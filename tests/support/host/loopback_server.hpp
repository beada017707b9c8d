// LoopbackServer: a real HTTP server on 127.0.0.1, on a free port of its own, for
// tests that talk to a live peer. It is cpp-httplib's server: a test adds the
// routes of its case to routes(), then start()s it; it serves on its own threads
// until stop() or its destruction. Handlers run on the server's threads.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace quillmark::testing {

class LoopbackServer {
 public:
  // Plain HTTP.
  LoopbackServer();
  // HTTPS with the certificate and private key in these PEM files.
  LoopbackServer(const std::string& certificateFile, const std::string& keyFile);
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();

  // Add routes before start().
  httplib::Server& routes() { return *server_; }
  void start();
  // Stops serving, once; nothing listens on the port after it.
  void stop();

  // "http://127.0.0.1:<port>/" followed by `path` ("https://" for HTTPS).
  std::string url(std::string_view path = "") const;

 private:
  void bind();

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
  bool stopped_ = false;
};

}  // namespace quillmark::testing
