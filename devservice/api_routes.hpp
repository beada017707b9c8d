// ApiRoutes: registers the service's routes under api/ on the HTTP server, each
// with the injected faults (faults.hpp) in front of it. A fault answers in the
// route's place once the request's body has been read, so that nothing of the
// body stays on a kept-alive connection to be taken for the next request.
#pragma once

#include "devservice/service_state.hpp"

#include <httplib.h>

#include <string>

namespace quillmark::devservice {

class ApiRoutes {
 public:
  using Handler = httplib::Server::Handler;
  // A handler that reads the body itself, as it arrives.
  using ReadingHandler = httplib::Server::HandlerWithContentReader;

  ApiRoutes(httplib::Server& server, ServiceState& state) : server_(server), state_(state) {}

  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, ReadingHandler handler);
  void put(const std::string& pattern, Handler handler);

 private:
  Handler faulted(Handler handler);

  httplib::Server& server_;
  ServiceState& state_;
};

}  // namespace quillmark::devservice
