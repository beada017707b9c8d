/*
 * Exercises CancelSource, the tokens it hands out, and the registrations that onCancel returns.
 * Cancelling a source runs each registered callback once, in registration order, inside cancel().
 * A registration destroyed before its turn is skipped, even when a callback destroys it during the
 * cancel. A source built from another's token fires with that parent but not the other way round,
 * and keeps firing after it is gone. A callback that throws is passed to the unhandled-failure
 * handler while the remaining callbacks still run.
 */
#include "ui/async/cancel.hpp"

#include "tests/support/virtual_loop.hpp"
#include "ui/async/error_text.hpp"
#include "ui/async/loop.hpp"
#include "ui/service/errors.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::VirtualLoop;

TEST(Cancel, CallbacksRunOnceInRegistrationOrderInsideCancel) {
  CancelSource source;
  CancelToken token = source.token();
  std::vector<int> ran;
  CancelRegistration first = token.onCancel([&] { ran.push_back(1); });
  CancelRegistration second = token.onCancel([&] { ran.push_back(2); });
  EXPECT_FALSE(token.cancelled());
  source.cancel();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_TRUE(token.cancelled());
  EXPECT_TRUE(source.cancelled());
  // A second cancel, on the source or on a copy of it, runs no callback again.
  source.cancel();
  CancelSource(source).cancel();  // a copy speaks for the same signal
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(Cancel, ADefaultTokenNeverCancels) {
  CancelToken never;
  bool ran = false;
  // The registration stays alive for the whole test, so the callback would still run if the token
  // could ever fire.
  CancelRegistration registration = never.onCancel([&] { ran = true; });
  EXPECT_FALSE(never.cancelled());
  EXPECT_FALSE(ran);
}

TEST(Cancel, ACallbackOnACancelledTokenRunsAtOnce) {
  CancelSource source;
  source.cancel();
  bool ran = false;
  // Registered after the cancel, the callback has already run by the time onCancel returns.
  CancelRegistration registration = source.token().onCancel([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(Cancel, ADestroyedRegistrationNoLongerRunsAlsoDuringCancel) {
  CancelSource source;
  std::vector<std::string> ran;
  std::optional<CancelRegistration> dropped = source.token().onCancel([&] { ran.push_back("dropped"); });
  // Destroyed before any cancel, so "dropped" never appears in the result.
  dropped.reset();
  std::optional<CancelRegistration> self;
  std::optional<CancelRegistration> later;
  // The first callback drops its own registration and the one after it.
  self = source.token().onCancel([&] {
    ran.push_back("self");
    self.reset();
    later.reset();
  });
  later = source.token().onCancel([&] { ran.push_back("later"); });
  CancelRegistration last = source.token().onCancel([&] { ran.push_back("last"); });
  // A registration moved into another keeps its callback.
  CancelRegistration moved = source.token().onCancel([&] { ran.push_back("moved"); });
  CancelRegistration target = std::move(moved);
  source.cancel();
  // "later" is missing because the first callback destroyed its registration before its turn came.
  EXPECT_EQ(ran, (std::vector<std::string>{"self", "last", "moved"}));
}

TEST(Cancel, ALinkedSourceFiresWithItsParentButNotTheOtherWay) {
  CancelSource parent;
  CancelSource child(parent.token());
  CancelSource grandchild(child.token());
  bool grandchildRan = false;
  CancelRegistration registration = grandchild.token().onCancel([&] { grandchildRan = true; });

  // Cancelling a sibling linked to the same parent leaves the parent, and so the child, untouched.
  CancelSource sibling(parent.token());
  sibling.cancel();
  EXPECT_FALSE(parent.cancelled());
  EXPECT_FALSE(child.cancelled());

  parent.cancel();
  EXPECT_TRUE(child.cancelled());
  EXPECT_TRUE(grandchildRan);
  // Linked to a parent that has already fired: cancelled from the start.
  EXPECT_TRUE(CancelSource(parent.token()).cancelled());
  // A default token never fires, so a source linked to it starts out uncancelled.
  EXPECT_FALSE(CancelSource(CancelToken()).cancelled());
}

TEST(Cancel, ALinkedTokenStillFiresWithItsParentAfterItsSourceIsGone) {
  CancelSource parent;
  std::optional<CancelSource> child(std::in_place, parent.token());
  CancelToken token = child->token();
  bool ran = false;
  CancelRegistration registration = token.onCancel([&] { ran = true; });
  // The child source is destroyed, but its token still fires when the parent does.
  child.reset();
  parent.cancel();
  EXPECT_TRUE(token.cancelled());
  EXPECT_TRUE(ran);
}

TEST(Cancel, AFailingCallbackIsReportedAndTheOthersStillRun) {
  std::vector<std::string> reported;
  VirtualLoop loop;
  // Failures thrown from callbacks reach this handler as an exception_ptr, and errorText turns
  // each one into its message.
  setUnhandledFailureHandler(
      [&](std::exception_ptr failure) { reported.push_back(errorText(failure)); });
  CancelSource source;
  bool laterRan = false;
  CancelRegistration failing =
      source.token().onCancel([] { throw NetworkError("socket already closed"); });
  CancelRegistration later = source.token().onCancel([&] { laterRan = true; });
  // cancel() itself does not throw, even though the first callback does.
  EXPECT_NO_THROW(source.cancel());
  EXPECT_TRUE(laterRan);
  EXPECT_EQ(reported, std::vector<std::string>{"socket already closed"});
}

TEST(Cancel, TheFailureOfACancelledOperationSaysCancelled) {
  EXPECT_STREQ(CancelledError().what(), "cancelled");
}

}  // namespace
}  // namespace quillmark
