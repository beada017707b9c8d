#include "ui/service/device_sign_in.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/async/loop.hpp"
#include "ui/service/errors.hpp"
#include "ui/service/event_stream.hpp"
#include "ui/service/sign_in_errors.hpp"
#include "ui/text/url.hpp"

namespace quillmark {

namespace {

using nlohmann::json;

constexpr std::int64_t kDefaultIntervalMs = 5'000;
constexpr std::int64_t kShortestMs = 1'000;
constexpr std::int64_t kSlowDownMs = 5'000;
constexpr std::int64_t kApprovalWaitMs = 15'000;
constexpr std::int64_t kLiveStreamMs = 30'000;

std::string textField(const json& answer, const char* name) {
  auto field = answer.find(name);
  return field != answer.end() && field->is_string() ? field->get<std::string>() : "";
}

std::optional<double> numberField(const json& answer, const char* name) {
  auto field = answer.find(name);
  if (field == answer.end() || !field->is_number()) return std::nullopt;
  return field->get<double>();
}

// Seconds from the service as milliseconds, cut to a billion seconds so that
// any number fits.
std::int64_t millisecondsOf(double seconds) {
  return std::llround(std::clamp(seconds, -1e9, 1e9) * 1000);
}

std::int64_t baseIntervalMs(std::optional<double> interval) {
  if (!interval || *interval == 0) return kDefaultIntervalMs;
  return std::max(kShortestMs, millisecondsOf(*interval));
}

std::int64_t lifetimeMs(std::optional<double> expiresIn) {
  return std::max(kShortestMs, millisecondsOf(expiresIn.value_or(0)));
}

// The start answer, its link resolved under the service root (so that a path
// on the service is accepted) and checked to lead to the service's origin.
DeviceCode deviceCodeOf(const json& answer, const ServiceApi& api) {
  auto link = answer.find("verifyUrl");
  std::optional<std::string> resolved;
  if (link != answer.end() && link->is_string()) {
    resolved = resolveUrl(api.url(""), link->get<std::string>());
  }
  std::optional<std::string> origin = resolved ? urlOrigin(*resolved) : std::nullopt;
  if (!origin) throw unreadableSignInLink();
  if (*origin != api.origin()) throw foreignSignInLink(*origin);
  return DeviceCode{textField(answer, "deviceCode"), textField(answer, "userCode"), *resolved,
                    numberField(answer, "interval"), numberField(answer, "expiresIn")};
}

// The screens offer to open the page again, so a browser that does not come
// up ends nothing.
Task<void> openIgnoringFailure(UrlOpener& opener, std::string url) {
  try {
    Task<void> opening = opener.openUrl(std::move(url));
    co_await opening;
  } catch (...) {
  }
}

EventStreamOptions deviceStreamOptions() {
  EventStreamOptions options;
  // 429 and 5xx reconnect; any other failed status ends the stream, and
  // polling goes on at its interval.
  options.refused = [](const ApiError& error) {
    return error.status() < 500 && error.status() != 429;
  };
  return options;
}

}  // namespace

std::int64_t signInWallClock() { return Loop::current().nowMs(); }

Task<DeviceSignIn> runDeviceSignIn(const ServiceApi& api, UrlOpener& opener,
                                   std::string deviceName, DeviceSignInOptions options,
                                   SignInSleep sleep, SignInClock clock) {
  Task<json> starting = api.deviceStart(std::move(deviceName));
  const json started = co_await starting;
  // Cancelled while the service was asked: its code is shown to nobody and its
  // page is not opened.
  if (options.signal.cancelled()) throw signInCancelled();
  const DeviceCode code = deviceCodeOf(started, api);
  if (options.onCode) options.onCode(code);
  openIgnoringFailure(opener, code.verifyUrl).detach();

  const std::int64_t baseMs = baseIntervalMs(code.interval);
  std::int64_t intervalMs = baseMs;
  bool waiting = false;
  const std::int64_t deadline = clock() + lifetimeMs(code.expiresIn);

  WakeableSleeper sleeper;
  // Declared in this order, so that on every way out onLive is detached first
  // and the stream (its destructor) stopped after.
  EventStream deviceStream(
      [&api, deviceCode = code.deviceCode](CancelToken abort, std::optional<std::string>) {
        return api.deviceEvents(deviceCode, std::move(abort));
      },
      [&sleeper](const StreamEvent& event) {
        if (event.event == "device") sleeper.fire();
      },
      deviceStreamOptions());
  const Subscription onLive =
      options.onLive ? deviceStream.state().subscribe([&options](EventStreamState state) {
        options.onLive(state == EventStreamState::live);
      })
                     : Subscription();
  deviceStream.start();

  while (clock() < deadline) {
    if (options.signal.cancelled()) throw signInCancelled();
    const std::int64_t sleepMs =
        deviceStream.live() ? std::max(intervalMs, kLiveStreamMs) : intervalMs;
    Task<void> resting = sleeper.sleep(sleep, sleepMs, options.signal);
    co_await resting;

    json answer;
    try {
      Task<json> polling = api.devicePoll(code.deviceCode);
      answer = co_await polling;
    } catch (const NetworkError&) {
      continue;  // no answer: the code may still be approved
    } catch (const ApiError& error) {
      if (error.status() == 429) {
        intervalMs += kSlowDownMs;
        continue;
      }
      if (error.status() != 403 || error.standing() != "pending") throw;
      waiting = true;
      intervalMs = std::max(intervalMs, kApprovalWaitMs);
      if (options.onWaitingForApproval) options.onWaitingForApproval(error.what());
      continue;
    }

    const std::string status = textField(answer, "status");
    if (status == "approved") {
      DeviceSignIn signedIn{textField(answer, "token"), answer.value("user", json())};
      co_return signedIn;
    }
    if (status == "denied") throw signInDenied();
    if (status == "expired") throw signInExpired(waiting);
    if (waiting) {
      waiting = false;
      intervalMs = baseMs;
      if (options.onLetIn) options.onLetIn();
    }
  }
  throw signInExpired(waiting);
}

}  // namespace quillmark
