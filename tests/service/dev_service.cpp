#include "tests/service/dev_service.hpp"

#include "tests/service/connection_socket.hpp"
#include "tests/service/http_answers.hpp"
#include "tests/service/routes.hpp"
#include "ui/text/iso_time.hpp"

#include <sys/socket.h>

#include <csignal>
#include <stdexcept>

namespace quillmark::devservice {
namespace {

// Room for a body of 20 MiB and its form around it; larger ones are refused
// by the HTTP library with 413 before they reach a route.
constexpr std::size_t kLargestBody = 24 * 1024 * 1024;

}  // namespace

DevService::DevService(ServiceOptions options) : state_(std::move(options)) {
  // A peer that goes away mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server_.set_payload_max_length(kLargestBody);
  // The library's default also sets SO_REUSEPORT, which would let a second
  // service share the port and take half of the connections.
  server_.set_socket_options([](socket_t socket) {
    int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  server_.set_keep_alive_max_count(100);
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return beforeRouting(req, res);
  });
  server_.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr failure) {
        std::string message = "The service failed.";
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& error) {
          message = std::string("The service failed: ") + error.what();
        } catch (...) {
        }
        answerError(res, 500, message);
      });
  addDeviceRoutes(server_, state_);
  addAccountRoutes(server_, state_);
  addEventRoutes(server_, state_);
  addAddonRoutes(server_, state_);
  addAppFeedRoutes(server_, state_);
  addUploadRoutes(server_, state_);
  addControlRoutes(server_, state_);
}

DevService::~DevService() { stop(); }

void DevService::start(int port) {
  if (thread_.joinable()) throw std::logic_error("the service runs already");
  if (port == 0) {
    port_ = server_.bind_to_any_port("127.0.0.1");
  } else if (server_.bind_to_port("127.0.0.1", port)) {
    port_ = port;
  } else {
    port_ = -1;
  }
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

void DevService::stop() {
  if (!thread_.joinable()) return;
  // Streams waiting for events end first, so that the pool's threads can be joined.
  state_.hub.shutdown();
  server_.stop();
  thread_.join();
}

std::string DevService::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

httplib::Server::HandlerResponse DevService::beforeRouting(const httplib::Request& req,
                                                           httplib::Response& res) {
  // The control interface is neither logged nor faulted: tests steer through it.
  const std::string path = req.path.substr(1);
  if (path.rfind("control/", 0) == 0) return httplib::Server::HandlerResponse::Unhandled;

  std::string account;
  if (auto token = bearerToken(req)) {
    std::lock_guard lock(state_.mutex);
    Account* owner = state_.accounts.byToken(*token);
    account = owner != nullptr ? owner->id : "unknown";
  }
  state_.requests.add(req, isoTime(state_.nowMs()), account);

  auto fault = state_.faults.take(req.method, path);
  if (!fault) return httplib::Server::HandlerResponse::Unhandled;
  if (fault->drop) {
    dropConnection(connectionSocket(req.local_port, req.remote_port));
    res.status = 500;
    return httplib::Server::HandlerResponse::Handled;
  }
  for (const auto& [name, value] : fault->headers) res.set_header(name, value);
  res.status = fault->status;
  // Without a body the program reads the status line, as from a failing proxy.
  if (fault->body.is_string()) {
    res.set_content(fault->body.get<std::string>(), "text/plain");
  } else if (!fault->body.is_null()) {
    res.set_content(fault->body.dump(), "application/json");
  }
  return httplib::Server::HandlerResponse::Handled;
}

}  // namespace quillmark::devservice
