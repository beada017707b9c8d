#include "ui/shell/tray_tooltip.hpp"

namespace quillmark {

std::string trayTooltip(std::string_view accountState, std::int64_t queued, std::int64_t count) {
  if (accountState == "pending") return "Quillmark: waiting for approval";
  if (accountState == "blocked") return "Quillmark: account blocked";
  if (accountState == "signed-out") return "Quillmark: not signed in";
  if (queued > 0) return "Quillmark: " + std::to_string(queued) + " waiting to upload";
  return "Quillmark: " + std::to_string(count) + " uploaded";
}

}  // namespace quillmark
