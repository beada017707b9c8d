#include "tests/support/host/loopback_server.hpp"

#include <chrono>
#include <stdexcept>

namespace quillmark::testing {

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") {
  bind();
}

LoopbackServer::LoopbackServer(const std::string& certificateFile, const std::string& keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str())),
      scheme_("https") {
  if (!server_->is_valid()) throw std::runtime_error("the test certificate cannot be loaded");
  bind();
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::bind() {
  // Headers and body go out in separate writes; without this, Nagle's algorithm
  // holds the body back for the client's delayed acknowledgement.
  server_->set_tcp_nodelay(true);
  // Bound and listening from here on: a connection waits in the backlog until
  // start() accepts it.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("no loopback port is free");
}

void LoopbackServer::start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only ends a server that runs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the test server does not start");
    }
    std::this_thread::yield();
  }
}

void LoopbackServer::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (!thread_.joinable()) start();  // the bound socket closes only when the server runs
  server_->stop();
  thread_.join();
}

std::string LoopbackServer::url(std::string_view path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
}

}  // namespace quillmark::testing
