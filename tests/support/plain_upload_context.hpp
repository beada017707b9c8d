// The upload context of a game folder whose play is always sent: Tester on, no
// versions known, one play session, and nothing to hear from the upload. For
// the queue over real files and a real service, and for its benchmark.
#pragma once

#include "ui/upload/upload_queue.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark::testing {

inline UploadContext plainUploadContext(std::string game) {
  UploadContext c;
  c.clientDir = [game] { return std::optional<std::string>(game); };
  c.paused = [] { return false; };
  c.clientVersion = [] { return std::optional<std::string>(); };
  c.addonVersion = [] { return std::optional<std::string>(); };
  c.session = [](std::int64_t) -> Task<std::string> { co_return std::string(22, 'S'); };
  c.gameWrote = [](std::int64_t) {};
  c.formatRefused = [] {};
  c.testerOff = [] {};
  return c;
}

}  // namespace quillmark::testing
