// ValueCell<T>: an observable value. set() stores a value and then calls every
// listener with it, in the order they subscribed, on every call, also when the
// value is unchanged: no equality test, no batching, no deferred delivery.
// A listener that throws ends that notification: the failure reaches the caller
// of set(), later listeners are not called, and the new value stays.
//
// subscribe() calls the listener at once with the current value and returns the
// operation that removes it. Each subscription is its own, even for equal
// listeners; removing is safe twice, from inside a notification and after the
// cell is gone. During a notification, a listener removed before its turn is
// not called, and one added is not called by it (it got the value when it
// subscribed). A listener that calls set() starts a nested notification; the
// outer one then goes on with its own value.
//
// The cell is not copyable: its listeners are bound to it. Loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace quillmark {

template <typename T>
class ValueCell {
 public:
  using Listener = std::function<void(const T&)>;

  explicit ValueCell(T initial = T()) : value_(std::move(initial)) {}
  ValueCell(const ValueCell&) = delete;
  ValueCell& operator=(const ValueCell&) = delete;

  const T& value() const { return value_; }

  void set(T value) {
    value_ = value;
    notify(value);
  }

  // set() with `change` applied to the current value.
  template <typename Change>
  void update(Change&& change) {
    set(std::forward<Change>(change)(std::as_const(value_)));
  }

  // When the first call throws, the listener is not kept and the failure
  // reaches the caller.
  std::function<void()> subscribe(Listener listener) {
    std::uint64_t id = listeners_->nextId++;
    auto held = std::make_shared<Listener>(std::move(listener));
    listeners_->byId.emplace(id, held);
    std::function<void()> unsubscribe = [weak = std::weak_ptr<Listeners>(listeners_), id] {
      if (std::shared_ptr<Listeners> listeners = weak.lock()) listeners->byId.erase(id);
    };
    const T current = value_;
    try {
      (*held)(current);
    } catch (...) {
      unsubscribe();
      throw;
    }
    return unsubscribe;
  }

 private:
  struct Listeners {
    std::uint64_t nextId = 1;
    // By id, so in subscription order. Shared, so that a listener that
    // unsubscribes itself stays alive until it returns.
    std::map<std::uint64_t, std::shared_ptr<Listener>> byId;
  };

  // Looks each next listener up afresh, since listeners may come and go.
  void notify(const T& value) {
    std::shared_ptr<Listeners> listeners = listeners_;
    const std::uint64_t lastId = listeners->nextId - 1;
    std::uint64_t calledId = 0;
    for (;;) {
      auto next = listeners->byId.upper_bound(calledId);
      if (next == listeners->byId.end() || next->first > lastId) return;
      calledId = next->first;
      std::shared_ptr<Listener> listener = next->second;
      (*listener)(value);
    }
  }

  T value_;
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

}  // namespace quillmark
