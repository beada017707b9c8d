// runDeviceSignIn: signs this computer in to the recordings service with a
// device code. It asks the service for a code, checks that the verification
// link leads to the service, hands the code to the screens, opens the link in
// the browser, and polls until the sign-in is approved, declined or expired.
// Meanwhile it listens on the device event stream: each `device` event makes
// it poll at once instead of waiting out its interval.
//
// Polling: every `interval` seconds of the start answer (5 s when it is 0 or
// missing, at least 1 s); 5 s more for every 429; at least 15 s while the
// account waits for the administrator's approval (a 403 with standing
// "pending"), back to the service's interval once a poll lets it in; at least
// 30 s while the device stream is live. The first poll comes after the first
// sleep. The code's lifetime (`expiresIn`, at least 1 s) is tested before each
// sleep, so a poll made after it ran out still counts. Polls that get no
// answer are tolerated; any other failed poll ends the sign-in with its failure.
//
// It completes with the token and the user of the approving answer, or fails
// with a SignInError (sign_in_errors.hpp), with the failure of `deviceStart`,
// or with that of a poll. However it ends, `onLive` is detached and the device
// stream stopped. Loop thread only; `api` and `opener` must outlive it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/async/cancel.hpp"
#include "ui/async/task.hpp"
#include "ui/ports/url_opener.hpp"
#include "ui/service/service_api.hpp"
#include "ui/service/wakeable_sleeper.hpp"

namespace quillmark {

// The start answer, its link resolved against the service root.
struct DeviceCode {
  std::string deviceCode;
  std::string userCode;
  std::string verifyUrl;  // absolute, on the service's origin
  std::optional<double> interval;   // seconds, as the service gave it
  std::optional<double> expiresIn;  // seconds, as the service gave it
};

struct DeviceSignInOptions {
  // Cancels the sign-in: it then fails with SignInError "cancelled".
  CancelToken signal;
  // Once, after the link passed its checks and before the browser opens.
  std::function<void(const DeviceCode& code)> onCode;
  // On every poll answered 403 with standing "pending", with its message.
  std::function<void(const std::string& message)> onWaitingForApproval;
  // When a poll answers with a status that is not final while waiting.
  std::function<void()> onLetIn;
  // Whether the device stream is live: at once (no), then on every state
  // change of the stream, repeats included.
  std::function<void(bool live)> onLive;
};

struct DeviceSignIn {
  std::string token;
  nlohmann::json user;  // as the service gave it: id, name, provider, tester
};

// Milliseconds since the epoch.
using SignInClock = std::function<std::int64_t()>;

// The loop's wall clock.
std::int64_t signInWallClock();

Task<DeviceSignIn> runDeviceSignIn(const ServiceApi& api, UrlOpener& opener,
                                   std::string deviceName, DeviceSignInOptions options,
                                   SignInSleep sleep = signInTimerSleep,
                                   SignInClock clock = signInWallClock);

}  // namespace quillmark
