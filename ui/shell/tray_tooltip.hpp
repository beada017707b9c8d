// The tray icon's tooltip: account trouble first (waiting for approval,
// blocked, not signed in), else how many files wait to upload, else how many
// were uploaded. `accountState` is the account state's name ("pending",
// "blocked", "signed-out", "active", ...); the numbers are the upload status's
// `queued` and `count`.
#pragma once

#include "ui/service/account_state.hpp"
#include "ui/upload/upload_record.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

std::string trayTooltip(std::string_view accountState, std::int64_t queued, std::int64_t count);
// The same for the account's state record and the upload status.
std::string trayTooltip(const AccountState& account, const UploadStatus& uploads);

}  // namespace quillmark
