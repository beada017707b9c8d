/*
 * Keeps one shared state per source. Tokens hold that state strongly and registrations hold it
 * weakly, so a registration that outlives every handle unregisters nothing. fire() sets the flag,
 * drops the parent link, then runs the callbacks in id order. A child source registers on its
 * parent a callback that fires the child's state through a weak pointer.
 */
#include "ui/async/cancel.hpp"

#include "ui/async/loop.hpp"

#include <map>
#include <utility>

namespace quillmark {

namespace detail {

struct CancelState {
  bool cancelled = false;
  std::uint64_t nextId = 1;
  // By id, so in registration order.
  std::map<std::uint64_t, std::function<void()>> callbacks;
  // The link to a parent token; it goes with the last handle on this state.
  CancelRegistration parentLink;
};

}  // namespace detail

namespace {

void runCallback(const std::function<void()>& callback) {
  try {
    callback();
  } catch (...) {
    reportUnhandledFailure(std::current_exception());
  }
}

void fire(const std::shared_ptr<detail::CancelState>& state) {
  if (state->cancelled) return;
  state->cancelled = true;
  // Releasing the link erases the child's callback from the parent's map, so the parent stops
  // holding it once the child has fired.
  state->parentLink = {};
  // One at a time, so that a callback may unregister one that has not run yet.
  while (!state->callbacks.empty()) {
    auto first = state->callbacks.begin();
    std::function<void()> callback = std::move(first->second);
    state->callbacks.erase(first);
    runCallback(callback);
  }
}

}  // namespace

CancelledError::CancelledError() : std::runtime_error("cancelled") {}

CancelRegistration::CancelRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

CancelRegistration::~CancelRegistration() { release(); }

void CancelRegistration::release() noexcept {
  // Erasing an id that already ran, or id 0, changes nothing, so releasing after firing or
  // releasing an empty registration does nothing.
  if (auto state = state_.lock()) state->callbacks.erase(id_);
  state_.reset();
  id_ = 0;
}

CancelToken::CancelToken(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}

bool CancelToken::cancelled() const { return state_ && state_->cancelled; }

CancelRegistration CancelToken::onCancel(std::function<void()> callback) const {
  if (!state_) return {};
  if (state_->cancelled) {
    runCallback(callback);
    return {};
  }
  // Ids start at 1, so id 0 marks an empty or moved-from registration.
  std::uint64_t id = state_->nextId++;
  state_->callbacks.emplace(id, std::move(callback));
  return CancelRegistration(state_, id);
}

CancelSource::CancelSource() : state_(std::make_shared<detail::CancelState>()) {}

CancelSource::CancelSource(const CancelToken& parent) : CancelSource() {
  std::weak_ptr<detail::CancelState> child = state_;
  // The capture is weak, so the parent does not keep the child's state alive. On an
  // already-cancelled parent, onCancel fires the child right here.
  state_->parentLink = parent.onCancel([child] {
    if (auto state = child.lock()) fire(state);
  });
}

CancelToken CancelSource::token() const { return CancelToken(state_); }

void CancelSource::cancel() const {
  // A local handle: a callback may destroy this source.
  std::shared_ptr<detail::CancelState> state = state_;
  fire(state);
}

bool CancelSource::cancelled() const { return state_->cancelled; }

}  // namespace quillmark
