// ValueCell<T>: an observable value. set() stores a value and then calls every
// listener with it, in the order they subscribed, on every call, also when the
// value is unchanged: no equality test, no batching, no deferred delivery.
// A listener that throws ends that notification: the failure reaches the caller
// of set(), later listeners are not called, and the new value stays.
//
// subscribe() calls the listener at once with the current value and returns its
// Subscription, which removes it when dropped, like a CancelRegistration. Each
// subscription is its own, even for equal listeners; it may end from inside a
// notification and may outlive the cell. During a notification, a listener
// removed before its turn is not called, and one added is not called by it (it
// got the value when it subscribed). A listener that calls set() starts a
// nested notification; the outer one then goes on with its own value.
//
// The cell is not copyable: its listeners are bound to it. Loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace quillmark {

namespace detail {

// The listeners of one cell, by id, so in subscription order. Each is held
// shared, so that a listener that unsubscribes itself stays alive until it
// returns; its type is the cell's Listener.
struct CellListeners {
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::shared_ptr<void>> byId;
};

}  // namespace detail

// Keeps a listener subscribed to its cell; destroying it, or assigning over it,
// removes the listener. Empty when default-constructed.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  ~Subscription();

 private:
  template <typename T>
  friend class ValueCell;
  Subscription(std::weak_ptr<detail::CellListeners> listeners, std::uint64_t id);
  void release() noexcept;

  std::weak_ptr<detail::CellListeners> listeners_;
  std::uint64_t id_ = 0;
};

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
  Subscription subscribe(Listener listener) {
    std::uint64_t id = listeners_->nextId++;
    auto held = std::make_shared<Listener>(std::move(listener));
    listeners_->byId.emplace(id, held);
    Subscription subscription(listeners_, id);
    const T current = value_;
    (*held)(current);
    return subscription;
  }

 private:
  // Looks each next listener up afresh, since listeners may come and go.
  void notify(const T& value) {
    std::shared_ptr<detail::CellListeners> listeners = listeners_;
    const std::uint64_t lastId = listeners->nextId - 1;
    std::uint64_t calledId = 0;
    for (;;) {
      auto next = listeners->byId.upper_bound(calledId);
      if (next == listeners->byId.end() || next->first > lastId) return;
      calledId = next->first;
      std::shared_ptr<Listener> listener = std::static_pointer_cast<Listener>(next->second);
      (*listener)(value);
    }
  }

  T value_;
  std::shared_ptr<detail::CellListeners> listeners_ = std::make_shared<detail::CellListeners>();
};

}  // namespace quillmark
