/*
 * Tests trayTooltip, which picks one line. Pending, blocked and signed-out accounts get their own
 * text whatever the counts. Otherwise a non-zero queue gives the waiting count, and an empty queue
 * gives the uploaded count.
 */
#include "ui/shell/tray_tooltip.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(TrayTooltip, AccountTroubleFirstThenWaitingThenUploaded) {
  struct Case {
    const char* account;
    std::int64_t queued;
    std::int64_t count;
    const char* text;
  };
  // signing-in is not treated as signed out, so a zero count still prints 0 uploaded; counts print
  // whole, with no separators.
  const Case cases[] = {
      {"pending", 3, 12, "Quillmark: waiting for approval"},
      {"blocked", 3, 12, "Quillmark: account blocked"},
      {"signed-out", 0, 0, "Quillmark: not signed in"},
      {"active", 3, 12, "Quillmark: 3 waiting to upload"},
      {"unreachable", 1, 0, "Quillmark: 1 waiting to upload"},
      {"checking", 0, 12, "Quillmark: 12 uploaded"},
      {"signing-in", 0, 0, "Quillmark: 0 uploaded"},
      {"active", 0, 1234567, "Quillmark: 1234567 uploaded"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trayTooltip(c.account, c.queued, c.count), c.text) << c.account << " " << c.queued;
  }
}

TEST(TrayTooltip, EveryAccountStateRecordFindsItsLine) {
  UploadStatus uploads;
  uploads.queued = 3;
  uploads.count = 12;
  AccountUser user{"u1", "Ana", "discord", true};
  // The record overload gives the same lines; checking, signingIn, active and unreachable all fall
  // through to the queue of 3.
  const std::pair<AccountState, const char*> cases[] = {
      {AccountState::checking(), "Quillmark: 3 waiting to upload"},
      {AccountState::signedOut(), "Quillmark: not signed in"},
      {AccountState::signingIn("ABCD", "https://example.test/"), "Quillmark: 3 waiting to upload"},
      {AccountState::active(user), "Quillmark: 3 waiting to upload"},
      {AccountState::pending(user, "wait"), "Quillmark: waiting for approval"},
      {AccountState::blocked(user, "no"), "Quillmark: account blocked"},
      {AccountState::unreachable(user, "down"), "Quillmark: 3 waiting to upload"},
  };
  for (const auto& [account, text] : cases) EXPECT_EQ(trayTooltip(account, uploads), text) << text;
}

}  // namespace
}  // namespace quillmark
