#include "devservice/dev_service.hpp"

#include "devservice/api_routes.hpp"
#include "devservice/http_answers.hpp"
#include "devservice/routes.hpp"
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
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    logRequest(req);
    return httplib::Server::HandlerResponse::Unhandled;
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
  ApiRoutes api(server_, state_);
  addDeviceRoutes(api, state_);
  addAccountRoutes(api, state_);
  addEventRoutes(api, state_);
  addAddonRoutes(api, state_);
  addAppFeedRoutes(api, state_);
  addUploadRoutes(api, state_);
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
  // Streams waiting for events and held answers end first, so that the pool's
  // threads can be joined.
  state_.hub.shutdown();
  state_.faults.clear();
  server_.stop();
  thread_.join();
}

std::string DevService::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void DevService::logRequest(const httplib::Request& req) {
  // The control interface is not logged: tests steer through it.
  if (req.path.rfind("/control/", 0) == 0) return;
  std::string account;
  if (auto token = bearerToken(req)) {
    std::lock_guard lock(state_.mutex);
    Account* owner = state_.accounts.byToken(*token);
    account = owner != nullptr ? owner->id : "unknown";
  }
  state_.requests.add(req, isoTime(state_.nowMs()), account);
}

}  // namespace quillmark::devservice
