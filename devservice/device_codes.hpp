// Device sign-in codes. A computer asks for a code; a person approves or
// declines it on the verification page, which binds it to an account; the
// computer's polls then learn the outcome, and an approved code hands out its
// token once. Codes live in memory only: a restarted service forgets them, as
// they last minutes. Not thread-safe: the service state's lock guards it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace quillmark::devservice {

struct DeviceCode {
  enum class State { Waiting, Approved, Denied, Used };

  std::string deviceCode;  // the computer's secret
  std::string userCode;    // what the person compares in the browser, "ABCD-EFGH"
  std::string deviceName;
  std::int64_t expiresAtMs = 0;
  State state = State::Waiting;
  std::string accountId;  // set once approved

  bool expired(std::int64_t nowMs) const { return state == State::Used || nowMs >= expiresAtMs; }
};

class DeviceCodes {
 public:
  DeviceCode& start(const std::string& deviceName, std::int64_t nowMs, std::int64_t lifetimeMs);

  DeviceCode* byDeviceCode(const std::string& deviceCode);
  // Letter case, blanks and the dash do not matter.
  DeviceCode* byUserCode(const std::string& userCode);

  const std::map<std::string, DeviceCode>& all() const { return codes_; }

 private:
  std::map<std::string, DeviceCode> codes_;  // by device code
};

const char* stateName(DeviceCode::State state);

}  // namespace quillmark::devservice
