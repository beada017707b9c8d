/*
 * Moving a Subscription hands over its listener id and zeroes the source. release removes that id
 * only if the cell's listeners still exist, then leaves the subscription empty.
 */
#include "ui/async/value_cell.hpp"

namespace quillmark {

Subscription::Subscription(std::weak_ptr<detail::CellListeners> listeners, std::uint64_t id)
    : listeners_(std::move(listeners)), id_(id) {}

Subscription::Subscription(Subscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    release();
    listeners_ = std::move(other.listeners_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Subscription::~Subscription() { release(); }

void Subscription::release() noexcept {
  if (auto listeners = listeners_.lock()) listeners->byId.erase(id_);
  listeners_.reset();
  id_ = 0;
}

}  // namespace quillmark
