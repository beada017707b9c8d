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

}  // namespace
}  // namespace quillmark
