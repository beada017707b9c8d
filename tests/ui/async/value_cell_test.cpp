/*
 * Tests ValueCell, which holds one value and calls its listeners with it once when each one
 * subscribes and again on every set or update, even when the value is unchanged. Each Subscription
 * handle owns one registration: dropping it, assigning over it or destroying it ends that
 * registration, and moving it carries the registration along. The tests also pin down what happens
 * when a listener throws, when listeners subscribe or unsubscribe during a notification, when a
 * listener sets the cell from inside a notification, and when a handle outlives its cell.
 */
#include "ui/async/value_cell.hpp"

#include "ui/service/errors.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// A cell with listeners that write "name:value" to one log.
struct Fixture {
  // Starts at "off", so every subscription logs "name:off" at once, before any set.
  ValueCell<std::string> cell{"off"};
  std::vector<std::string> log;

  ValueCell<std::string>::Listener logAs(const std::string& name) {
    // Captures `this`, so the Fixture must outlive every subscription made with it. Each test
    // declares `f` before its subscriptions, so the subscriptions are destroyed first.
    return [this, name](const std::string& value) { log.push_back(name + ":" + value); };
  }
};

TEST(ValueCell, SubscribingCallsAtOnceAndEverySetCallsAllInSubscriptionOrder) {
  Fixture f;
  Subscription a = f.cell.subscribe(f.logAs("a"));
  Subscription b = f.cell.subscribe(f.logAs("b"));
  f.cell.set("live");
  f.cell.set("live");  // unchanged, still told
  EXPECT_EQ(f.cell.value(), "live");
  // Trace: the two subscribes give a:off and b:off, then each of the two sets calls a and then b
  // with "live".
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:off", "b:off", "a:live", "b:live", "a:live",
                                             "b:live"}));
  f.log.clear();
  // Assigning an empty Subscription ends `a`. Doing it again on the already empty handle must be
  // harmless.
  a = {};
  a = {};
  // update passes the current "live" and stores "live!". Only `b` is still subscribed to hear it.
  f.cell.update([](const std::string& value) { return value + "!"; });
  EXPECT_EQ(f.log, std::vector<std::string>{"b:live!"});
}

TEST(ValueCell, EachSubscriptionIsItsOwnEvenForTheSameListener) {
  Fixture f;
  ValueCell<std::string>::Listener same = f.logAs("x");
  Subscription first = f.cell.subscribe(same);
  // Subscribing the same listener object twice makes two independent registrations. Ending `first`
  // leaves `second` working, as the single "x:down" shows.
  Subscription second = f.cell.subscribe(same);
  first = {};
  f.log.clear();
  f.cell.set("down");
  EXPECT_EQ(f.log, std::vector<std::string>{"x:down"});
  second = {};
  f.cell.set("off");
  EXPECT_EQ(f.log, std::vector<std::string>{"x:down"});
}

// A throwing listener stops the notification at its own turn and the exception leaves set. The new
// value is already stored, and the listener stays subscribed.
TEST(ValueCell, AFailingListenerEndsTheNotificationAndTheValueStays) {
  Fixture f;
  Subscription a = f.cell.subscribe(f.logAs("a"));
  Subscription failing = f.cell.subscribe([](const std::string& value) {
    if (value == "bad") throw NetworkError("listener failed");
  });
  Subscription c = f.cell.subscribe(f.logAs("c"));
  f.log.clear();
  EXPECT_THROW(f.cell.set("bad"), NetworkError);
  EXPECT_EQ(f.cell.value(), "bad");
  // `c` comes after the failing listener, so it never hears "bad".
  EXPECT_EQ(f.log, std::vector<std::string>{"a:bad"});
  f.cell.set("good");
  // The failure removed nothing. With "good" the failing listener does not throw, so `c` is
  // reached again.
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:bad", "a:good", "c:good"}));
}

TEST(ValueCell, AListenerThatFailsWhenSubscribingIsNotKept) {
  ValueCell<int> cell(1);
  int calls = 0;
  // The call made inside subscribe throws, so subscribe itself throws and no handle is ever
  // returned.
  EXPECT_THROW(Subscription kept = cell.subscribe([&](int) {
    ++calls;
    throw NetworkError("not ready");
  }),
               NetworkError);
  cell.set(2);
  // Still 1 after set(2), which proves the listener was not kept.
  EXPECT_EQ(calls, 1);
}

TEST(ValueCell, ListenersMayComeAndGoDuringANotification) {
  Fixture f;
  Subscription self, later, added;
  // On "go" this listener ends itself, ends `later` before its turn comes, and subscribes `added`
  // while the notification is running.
  self = f.cell.subscribe([&](const std::string& value) {
    f.log.push_back("self:" + value);
    if (value != "go") return;
    self = {};
    later = {};
    added = f.cell.subscribe(f.logAs("added"));
  });
  later = f.cell.subscribe(f.logAs("later"));
  Subscription last = f.cell.subscribe(f.logAs("last"));
  f.log.clear();

  f.cell.set("go");
  // The one removed before its turn is skipped; the one added got the value
  // when it subscribed and is not called again by this notification.
  EXPECT_EQ(f.log, (std::vector<std::string>{"self:go", "added:go", "last:go"}));
  f.log.clear();
  f.cell.set("next");
  // New subscriptions are added after existing ones, so `added` now follows `last`. `self` and
  // `later` are gone.
  EXPECT_EQ(f.log, (std::vector<std::string>{"last:next", "added:next"}));
}

TEST(ValueCell, ASetFromAListenerNotifiesEveryoneThenTheOuterSetGoesOnWithItsValue) {
  Fixture f;
  // Calls set from inside a notification, which starts a nested notification before the outer one
  // finishes.
  Subscription clamp = f.cell.subscribe([&](const std::string& value) {
    if (value == "too much") f.cell.set("max");
  });
  Subscription a = f.cell.subscribe(f.logAs("a"));
  f.log.clear();
  f.cell.set("too much");
  EXPECT_EQ(f.cell.value(), "max");
  // Trace: the outer set stores "too much" and calls clamp. Clamp's nested set stores "max" and
  // tells `a` "max". The outer loop then goes on and gives `a` its own "too much", while the
  // stored value stays "max".
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:max", "a:too much"}));
}

TEST(ValueCell, ASubscriptionEndsWhenItIsDroppedAndTravelsWhenMoved) {
  Fixture f;
  {
    // Dropped at the end of this block, so it never logs.
    Subscription scoped = f.cell.subscribe(f.logAs("scoped"));
  }
  Subscription moved;
  {
    Subscription original = f.cell.subscribe(f.logAs("moved"));
    // The registration moves into `moved` and survives the destruction of `original`.
    moved = std::move(original);
  }
  Subscription replaced = f.cell.subscribe(f.logAs("replaced"));
  // Assigning a new subscription ends the one it replaces, so only "replacement" logs.
  replaced = f.cell.subscribe(f.logAs("replacement"));
  std::vector<Subscription> kept;
  kept.push_back(f.cell.subscribe(f.logAs("kept")));
  kept.reserve(16);  // moves the subscription inside the vector
  f.log.clear();

  f.cell.set("on");
  // `scoped` and `replaced` are absent, and each surviving handle is called in subscription order.
  EXPECT_EQ(f.log, (std::vector<std::string>{"moved:on", "replacement:on", "kept:on"}));
}

// Both the moved-to and the moved-from handle are destroyed after the cell is gone. Neither may
// touch the cell, or the test would crash.
TEST(ValueCell, ASubscriptionMayOutliveItsCell) {
  std::optional<Subscription> subscription;
  {
    ValueCell<int> cell;
    subscription.emplace(cell.subscribe([](int) {}));
  }
  Subscription emptied = std::move(*subscription);
  subscription.reset();
}

}  // namespace
}  // namespace quillmark
