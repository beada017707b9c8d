// Cancellation, like an abort controller and its signal. A CancelSource decides;
// the CancelTokens it hands out tell whether it has, and run callbacks when it
// does. Cancelling happens once, explicitly: cancel() runs the callbacks still
// registered, in the order they were registered, before it returns. A source can
// be linked to a parent token and then fires when the parent fires.
//
// Sources and tokens are cheap shared handles: copies speak for the same signal.
// A callback lives until it runs or its CancelRegistration is destroyed, and
// what it captures lives as long. Loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace quillmark {

namespace detail {
struct CancelState;
}

// The failure of an operation that was cancelled. Its message is "cancelled".
class CancelledError : public std::runtime_error {
 public:
  CancelledError();
};

// Keeps a cancel callback registered; destroying it unregisters the callback,
// also from inside a running cancel(). Empty when default-constructed.
class [[nodiscard]] CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(CancelRegistration&& other) noexcept;
  CancelRegistration& operator=(CancelRegistration&& other) noexcept;
  ~CancelRegistration();

 private:
  friend class CancelToken;
  CancelRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id);
  void release() noexcept;

  std::weak_ptr<detail::CancelState> state_;
  std::uint64_t id_ = 0;
};

class CancelToken {
 public:
  // A token that never cancels.
  CancelToken() = default;

  bool cancelled() const;

  // Registers `callback` for the cancellation. On a token that is already
  // cancelled it runs at once and the registration is empty. A callback that
  // throws goes to the unhandled-failure handler; the others still run.
  CancelRegistration onCancel(std::function<void()> callback) const;

 private:
  friend class CancelSource;
  explicit CancelToken(std::shared_ptr<detail::CancelState> state);

  std::shared_ptr<detail::CancelState> state_;
};

class CancelSource {
 public:
  CancelSource();
  // A source that also fires when `parent` fires (at once if it has already).
  // Cancelling this one leaves the parent alone.
  explicit CancelSource(const CancelToken& parent);

  CancelToken token() const;
  // Cancels once; later calls do nothing.
  void cancel() const;
  bool cancelled() const;

 private:
  std::shared_ptr<detail::CancelState> state_;
};

}  // namespace quillmark
