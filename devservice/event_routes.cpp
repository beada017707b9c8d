// The event streams: api/events/app for a signed-in computer (also while its
// account waits for approval, so that it hears when it is let in) and
// api/events/device for a sign-in in progress. Each open stream holds a worker
// thread while it waits for events.
#include "devservice/connection_socket.hpp"
#include "devservice/http_answers.hpp"
#include "devservice/routes.hpp"
#include "ui/text/coding.hpp"

#include <charconv>

namespace quillmark::devservice {
namespace {

std::optional<std::uint64_t> lastEventIdOf(const httplib::Request& req) {
  const std::string text = req.get_header_value("Last-Event-ID");
  std::uint64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

void answerStream(ServiceState& state, const httplib::Request& req, httplib::Response& res,
                  std::vector<std::string> audiences, const std::string& tokenHash) {
  int socket = connectionSocket(req.local_port, req.remote_port);
  auto stream = state.hub.open(std::move(audiences), tokenHash, lastEventIdOf(req), socket,
                               static_cast<std::size_t>(state.config.maxStreams));
  if (stream == nullptr) {
    answerError(res, 503, "Too many event streams are open; try again later.");
    return;
  }
  std::chrono::milliseconds keepAlive(state.config.keepAliveMs);
  EventHub& hub = state.hub;
  res.set_header("Cache-Control", "no-cache");
  res.set_chunked_content_provider(
      "text/event-stream",
      [&hub, stream, keepAlive](std::size_t, httplib::DataSink& sink) {
        // Returning false ends the connection at once, without a last chunk.
        auto text = hub.next(*stream, keepAlive);
        return text && sink.write(text->data(), text->size());
      },
      [&hub, stream](bool) { hub.close(stream); });
}

}  // namespace

void addEventRoutes(ApiRoutes& routes, ServiceState& state) {
  routes.get("/api/events/app", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    Account* account = state.authorize(req, res, true);
    if (account == nullptr) return;
    answerStream(state, req, res, {"app:*", "app:" + account->id},
                 sha256Hex(*bearerToken(req)));
  });

  routes.post("/api/events/device", [&state](const httplib::Request& req, httplib::Response& res) {
    auto body = jsonBody(req);
    std::lock_guard lock(state.mutex);
    DeviceCode* code = nullptr;
    if (body && body->contains("deviceCode") && body->at("deviceCode").is_string()) {
      code = state.devices.byDeviceCode(body->at("deviceCode"));
    }
    if (code == nullptr || code->expired(state.nowMs())) {
      answerError(res, 404, "This sign-in code is not known or has expired.");
      return;
    }
    answerStream(state, req, res, {"device:" + code->deviceCode}, "");
  });
}

}  // namespace quillmark::devservice
