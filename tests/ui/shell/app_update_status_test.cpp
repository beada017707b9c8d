/*
 * Checks appUpdateLine, which turns an AppUpdateStatus into the one line shown for it, or into
 * nothing. The text is chosen by the state, by the hold named in waitingFor and by whether a
 * latest version is known. A separate test covers the line shown after an update has taken.
 */
#include "ui/shell/app_update_status.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using State = AppUpdateState;

TEST(AppUpdateLine, EachStateHasItsText) {
  struct Case {
    State state;
    std::optional<std::string> latest;
    std::optional<InstallHold> hold;
    std::optional<std::string> message;
    std::optional<std::string> line;
  };
  // When latest is missing, the text says the new version instead of a number. An Error state with
  // a message shows that message as it is, while an Error without one falls back to a generic
  // line. Idle and UpToDate show no line unless an update has taken.
  const Case cases[] = {
      {State::Downloading, "0.2.0", {}, {}, "Downloading Quillmark 0.2.0\u2026"},
      {State::Downloading, {}, {}, {}, "Downloading Quillmark the new version\u2026"},
      {State::Ready, "0.2.0", InstallHold::Upload, {}, "Quillmark 0.2.0 installs after this upload."},
      {State::Ready, "0.2.0", InstallHold::Addon, {}, "Quillmark 0.2.0 installs after the addon update."},
      {State::Ready, "0.2.0", InstallHold::SignIn, {}, "Quillmark 0.2.0 installs once you are signed in."},
      {State::Ready, "0.2.0", InstallHold::Window, {},
       "Quillmark 0.2.0 is ready; it installs when you close this window."},
      {State::Ready, "0.2.0", {}, {}, "Quillmark 0.2.0 is ready."},
      {State::Installing, "0.2.0", {}, {}, "Installing Quillmark 0.2.0; it starts again by itself."},
      {State::Available, "0.2.0", {}, {}, "Quillmark 0.2.0 is available."},
      {State::Error, "0.2.0", {}, "Quillmark 0.2.0 could not be downloaded (x); the app tries again later.",
       "Quillmark 0.2.0 could not be downloaded (x); the app tries again later."},
      {State::Error, {}, {}, {}, "The app could not update itself; it tries again later."},
      {State::Idle, {}, {}, {}, std::nullopt},
      {State::UpToDate, {}, {}, {}, std::nullopt},
  };
  // current is fixed to 0.1.10, but it never shows in these lines because updatedFrom stays unset;
  // the state's number is printed when an expectation fails.
  for (const Case& c : cases) {
    AppUpdateStatus status;
    status.state = c.state;
    status.current = "0.1.10";
    status.latest = c.latest;
    status.waitingFor = c.hold;
    status.message = c.message;
    EXPECT_EQ(appUpdateLine(status), c.line) << static_cast<int>(c.state);
  }
}

// Once updatedFrom is set, Idle and UpToDate both name the current version, not the one updated
// from: 0.1.9 to 0.1.10 reads as "Updated to 0.1.10.".
TEST(AppUpdateLine, AfterAnUpdateIdleAndUpToDateSayWhatItUpdatedTo) {
  AppUpdateStatus status;
  status.current = "0.1.10";
  status.updatedFrom = "0.1.9";
  for (State state : {State::Idle, State::UpToDate}) {
    status.state = state;
    EXPECT_EQ(appUpdateLine(status), "Updated to 0.1.10.");
  }
  status.current.reset();  // without the running version there is nothing to name
  EXPECT_EQ(appUpdateLine(status), std::nullopt);
}

}  // namespace
}  // namespace quillmark
