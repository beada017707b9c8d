// AppEventStream: the account-wide event stream (`appEvents`), with its three
// events. `account` tells the account's standing, `release` a new addon or app
// version, `format` whether the service still takes delta documents. An event
// whose data is not JSON, or not the expected shape, is dropped; so is one whose
// handler fails.
//
// Every ApiError that ended a connection goes to `refused` first, whatever its
// status; 401, 403 and 404 then stop the stream until it is started again, any
// other status (429 and 5xx too) reconnects. Loop thread only; the ServiceApi
// must outlive the stream's connection loop.
#pragma once

#include <functional>
#include <string>

#include "ui/async/value_cell.hpp"
#include "ui/service/errors.hpp"
#include "ui/service/event_stream.hpp"
#include "ui/service/service_api.hpp"

namespace quillmark {

struct ReleaseNotice {
  std::string kind;  // "addon" or "app"
  std::string version;

  bool operator==(const ReleaseNotice&) const = default;
};

struct AppEventHandlers {
  std::function<void(const std::string& status)> standing;
  std::function<void(const ReleaseNotice& notice)> release;
  std::function<void(const ApiError& error)> refused;
  std::function<void()> formatRefused;  // optional
};

class AppEventStream {
 public:
  AppEventStream(const ServiceApi& api, AppEventHandlers handlers);

  void start() { stream_.start(); }
  void stop() { stream_.stop(); }
  ValueCell<EventStreamState>& state() { return stream_.state(); }

 private:
  EventStream stream_;
};

}  // namespace quillmark
