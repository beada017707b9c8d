// DevService: the development recordings service, listening on 127.0.0.1. It
// answers everything the program asks of the real service (sign-in, account,
// event streams, addon releases, uploads, the update feed) and a control
// interface for tests under /control/. It serves on a thread of its own with a
// pool large enough for its long-lived event streams; start() returns once it
// listens. The object must outlive nothing it hands out: stop() (or the
// destructor) ends every connection and joins the threads.
#pragma once

#include "devservice/service_state.hpp"

#include <httplib.h>

#include <string>
#include <thread>

namespace quillmark::devservice {

class DevService {
 public:
  explicit DevService(ServiceOptions options = {});
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;
  ~DevService();

  // Listens on 127.0.0.1 at `port`, or at a free port for 0. Throws
  // std::runtime_error when it cannot.
  void start(int port);
  void stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string url() const;

  ServiceState& state() { return state_; }

 private:
  void logRequest(const httplib::Request& req);

  ServiceState state_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace quillmark::devservice
