/*
 * Builds the tray tooltip from the account state and the upload counts, with account trouble
 * taking precedence.
 */
#include "ui/shell/tray_tooltip.hpp"

namespace quillmark {

namespace {

// The names the tooltip tells apart; the other states fall through to the uploads.
std::string_view troubleName(AccountStatus status) {
  switch (status) {
    case AccountStatus::pending: return "pending";
    case AccountStatus::blocked: return "blocked";
    case AccountStatus::signedOut: return "signed-out";
    // Any other status gives a name that matches none of the three checks, so the upload counts
    // decide.
    default: return "";
  }
}

}  // namespace

std::string trayTooltip(std::string_view accountState, std::int64_t queued, std::int64_t count) {
  if (accountState == "pending") return "Quillmark: waiting for approval";
  if (accountState == "blocked") return "Quillmark: account blocked";
  if (accountState == "signed-out") return "Quillmark: not signed in";
  // For example, queued 3 gives "Quillmark: 3 waiting to upload"; queued 0 with count 12 gives
  // "Quillmark: 12 uploaded".
  if (queued > 0) return "Quillmark: " + std::to_string(queued) + " waiting to upload";
  return "Quillmark: " + std::to_string(count) + " uploaded";
}

std::string trayTooltip(const AccountState& account, const UploadStatus& uploads) {
  return trayTooltip(troubleName(account.state), uploads.queued, uploads.count);
}

}  // namespace quillmark
