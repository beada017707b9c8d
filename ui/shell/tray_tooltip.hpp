// The tray icon's tooltip: account trouble first (waiting for approval,
// blocked, not signed in), else how many files wait to upload, else how many
// were uploaded. `accountState` is the account state's name ("pending",
// "blocked", "signed-out", "active", ...); the numbers are the upload status's
// `queued` and `count`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

std::string trayTooltip(std::string_view accountState, std::int64_t queued, std::int64_t count);

}  // namespace quillmark
