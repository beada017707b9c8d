#include "ui/shell/window.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// A window that records what it was asked and can fail at one step.
class FakeWindow : public WindowPort {
 public:
  void show() override { step("show"); }
  void hide() override { step("hide"); }
  void minimize() override { step("minimize"); }
  void unminimize() override { step("unminimize"); }
  void close() override { requestClose(); }
  void setFocus() override { step("focus"); }
  void onCloseRequested(CloseListener listener) override { closeListener = std::move(listener); }

  // What the system's close does: raise a request; true when it went through.
  bool requestClose() {
    CloseRequest request;
    if (closeListener) closeListener(request);
    return !request.cancelled();
  }

  std::vector<std::string> calls;
  std::string failAt;
  CloseListener closeListener;

 private:
  void step(const std::string& name) {
    calls.push_back(name);
    if (name == failAt) throw std::runtime_error(name + " failed");
  }
};

struct RevealCase {
  const char* failAt;
  std::vector<std::string> calls;
};

class RevealWindow : public ::testing::TestWithParam<RevealCase> {};

TEST_P(RevealWindow, ShowsUnminimizesAndFocusesStoppingAtTheFirstFailure) {
  FakeWindow window;
  window.failAt = GetParam().failAt;
  if (window.failAt.empty()) {
    revealWindow(window);
  } else {
    EXPECT_THROW(revealWindow(window), std::runtime_error);
  }
  EXPECT_EQ(window.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RevealWindow,
    ::testing::Values(RevealCase{"", {"show", "unminimize", "focus"}}, RevealCase{"show", {"show"}},
                      RevealCase{"unminimize", {"show", "unminimize"}},
                      RevealCase{"focus", {"show", "unminimize", "focus"}}));

TEST(CloseToTray, TurnsEveryCloseRequestIntoHiding) {
  FakeWindow window;
  EXPECT_TRUE(window.requestClose()) << "without the listener a close goes through";
  closeToTray(window);
  EXPECT_FALSE(window.requestClose());
  EXPECT_FALSE(window.requestClose());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"hide", "hide"}));
}

class FakeCommandLine : public CommandLinePort {
 public:
  explicit FakeCommandLine(std::map<std::string, bool, std::less<>> flags, bool fails = false)
      : flags_(std::move(flags)), fails_(fails) {}
  std::map<std::string, bool, std::less<>> matches() override {
    if (fails_) throw std::runtime_error("unknown argument --bogus");
    return flags_;
  }

 private:
  std::map<std::string, bool, std::less<>> flags_;
  bool fails_;
};

TEST(StartedMinimized, OnlyAGivenFlagCounts) {
  struct Case {
    const char* what;
    FakeCommandLine commandLine;
    bool minimized;
  };
  Case cases[] = {
      {"the flag given", FakeCommandLine({{"minimized", true}}), true},
      {"the flag not given", FakeCommandLine({{"minimized", false}}), false},
      {"no entry for the flag", FakeCommandLine({}), false},
      {"only other flags", FakeCommandLine({{"verbose", true}}), false},
      {"arguments the parser refuses", FakeCommandLine({{"minimized", true}}, true), false},
  };
  for (Case& c : cases) EXPECT_EQ(startedMinimized(c.commandLine), c.minimized) << c.what;
}

}  // namespace
}  // namespace quillmark
