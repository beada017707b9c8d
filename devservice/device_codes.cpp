/*
 * Issues and finds device sign-in codes. start makes a random device code and a user code that no
 * held code already matches, and stores the record under the device code. byUserCode matches user
 * codes loosely, ignoring case and any character that is not a letter or digit.
 */
#include "devservice/device_codes.hpp"

#include "ui/text/coding.hpp"

#include <cctype>

namespace quillmark::devservice {
namespace {

// Consonants only, so that a code never spells a word and no two letters look alike.
constexpr std::string_view kUserCodeLetters = "BCDFGHJKLMNPQRSTVWXZ";

// A uniformly drawn letter: bytes beyond the last whole run of the alphabet are drawn again.
char randomLetter() {
  // With 20 letters, 256 / 20 * 20 = 240. Bytes 240 to 255 are drawn again, so each letter is
  // reached by exactly 12 byte values.
  constexpr unsigned kRuns = 256 / kUserCodeLetters.size() * kUserCodeLetters.size();
  unsigned byte = kRuns;
  while (byte >= kRuns) byte = static_cast<unsigned char>(randomBytes(1)[0]);
  return kUserCodeLetters[byte % kUserCodeLetters.size()];
}

std::string newUserCode() {
  std::string code;
  for (int i = 0; i < 8; ++i) {
    // The hyphen comes after the fourth letter, as in BCDF-GHJK: nine characters, eight of them
    // letters.
    if (i == 4) code += '-';
    code += randomLetter();
  }
  return code;
}

std::string userCodeKey(const std::string& text) {
  std::string key;
  for (char c : text) {
    // Both "bcdf ghjk" and "BCDF-GHJK" give the key BCDFGHJK.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return key;
}

}  // namespace

DeviceCode& DeviceCodes::start(const std::string& deviceName, std::int64_t nowMs,
                               std::int64_t lifetimeMs) {
  DeviceCode code;
  code.deviceCode = base64UrlEncode(randomBytes(32));
  // The code is drawn again while any held code matches it loosely, so byUserCode cannot find two
  // codes for one key.
  do {
    code.userCode = newUserCode();
  } while (byUserCode(code.userCode) != nullptr);
  code.deviceName = deviceName;
  code.expiresAtMs = nowMs + lifetimeMs;
  // The answer is a reference into the map.
  return codes_[code.deviceCode] = code;
}

DeviceCode* DeviceCodes::byDeviceCode(const std::string& deviceCode) {
  auto it = codes_.find(deviceCode);
  return it == codes_.end() ? nullptr : &it->second;
}

DeviceCode* DeviceCodes::byUserCode(const std::string& userCode) {
  std::string key = userCodeKey(userCode);
  // Text with no letters or digits matches nothing.
  if (key.empty()) return nullptr;
  // The scan is linear because the map is keyed by device code, not user code.
  for (auto& [deviceCode, code] : codes_) {
    if (userCodeKey(code.userCode) == key) return &code;
  }
  return nullptr;
}

const char* stateName(DeviceCode::State state) {
  switch (state) {
    case DeviceCode::State::Waiting: return "waiting";
    case DeviceCode::State::Approved: return "approved";
    case DeviceCode::State::Denied: return "denied";
    case DeviceCode::State::Used: return "used";
  }
  return "waiting";
}

}  // namespace quillmark::devservice
