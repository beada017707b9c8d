/*
 * Registers the service's API handlers on the HTTP server and wraps each one so that a queued
 * fault for its method and path is answered instead. faultFor takes the fault from the state's
 * fault list, and answerFault then either drops the connection or writes the fault's headers,
 * status and body. Routes that read their own body have that body drained before a fault is
 * answered.
 */
#include "devservice/api_routes.hpp"

#include "devservice/connection_socket.hpp"

namespace quillmark::devservice {
namespace {

std::optional<Fault> faultFor(ServiceState& state, const httplib::Request& req) {
  // Strips the leading "/", so a request to "/api/me" is looked up as "api/me".
  return state.faults.take(req.method, req.path.substr(1));
}

void answerFault(ServiceState& state, const Fault& fault, const httplib::Request& req,
                 httplib::Response& res) {
  state.faults.hold(fault);
  if (fault.drop) {
    // The request's local and remote ports identify the socket to drop. No headers or body are set
    // on this path.
    dropConnection(connectionSocket(req.local_port, req.remote_port));
    res.status = 500;
    return;
  }
  for (const auto& [name, value] : fault.headers) res.set_header(name, value);
  res.status = fault.status;
  // Without a body the program reads the status line, as from a failing proxy.
  if (fault.body.is_string()) {
    res.set_content(fault.body.get<std::string>(), "text/plain");
  } else if (!fault.body.is_null()) {
    res.set_content(fault.body.dump(), "application/json");
  }
}

void discardBody(const httplib::Request& req, const httplib::ContentReader& reader) {
  auto ignore = [](const char*, std::size_t) { return true; };
  // Every chunk and multipart part is accepted and thrown away, so the upload is read through
  // before the fault answer.
  if (req.is_multipart_form_data()) {
    reader([](const httplib::MultipartFormData&) { return true; }, ignore);
  } else {
    reader(ignore);
  }
}

}  // namespace

void ApiRoutes::get(const std::string& pattern, Handler handler) {
  server_.Get(pattern, faulted(std::move(handler)));
}

void ApiRoutes::post(const std::string& pattern, Handler handler) {
  server_.Post(pattern, faulted(std::move(handler)));
}

void ApiRoutes::put(const std::string& pattern, Handler handler) {
  server_.Put(pattern, faulted(std::move(handler)));
}

void ApiRoutes::post(const std::string& pattern, ReadingHandler handler) {
  server_.Post(pattern, [&state = state_, handler = std::move(handler)](
                            const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
    // This kind of handler reads the body itself, so on a fault the body is drained here instead.
    if (auto fault = faultFor(state, req)) {
      discardBody(req, reader);
      answerFault(state, *fault, req, res);
    } else {
      handler(req, res, reader);
    }
  });
}

// The HTTP library has read the body before it calls such a handler.
ApiRoutes::Handler ApiRoutes::faulted(Handler handler) {
  // Captures the state by reference, so it must outlive every handler registered on the server.
  return [&state = state_, handler = std::move(handler)](const httplib::Request& req,
                                                         httplib::Response& res) {
    if (auto fault = faultFor(state, req)) {
      answerFault(state, *fault, req, res);
    } else {
      handler(req, res);
    }
  };
}

}  // namespace quillmark::devservice
