/*
 * Renders the root component into a fresh tree and then paints its HTML. The new handlers are
 * swapped in and unused slots dropped only once the render has succeeded. Requests for a render
 * collapse into one posted task.
 */
#include "ui/screens/screen.hpp"

#include "ui/async/loop.hpp"

#include <stdexcept>

namespace quillmark {

Screen::Screen(Component& root, Paint paint)
    : root_(root),
      paint_(std::move(paint)),
      tree_(el("app-root")),
      self_(std::make_shared<Screen*>(this)) {}

Screen::~Screen() = default;

void Screen::render() {
  // Cleared first, so a render that is already posted and still queued finds no request pending
  // and does nothing.
  renderPending_ = false;
  pendingHandlers_.clear();
  scopes_.clear();
  for (auto& [id, slot] : slots_) slot.used = false;
  Node tree = [&] {
    try {
      RenderContext context(*this);
      Node rendered = root_.render(context);
      if (rendered.tag() != "app-root") {
        throw std::logic_error("the root component must render <app-root>");
      }
      return rendered;
    } catch (...) {
      // The latest render's handlers and state stay in force.
      pendingHandlers_.clear();
      throw;
    }
  }();
  // Slots that were not marked used during this render are dropped, together with the state they
  // hold.
  std::erase_if(slots_, [](const auto& entry) { return !entry.second.used; });
  handlers_ = std::move(pendingHandlers_);
  pendingHandlers_.clear();
  tree_ = std::move(tree);
  paint_(toHtml(tree_));
}

void Screen::requestRender() {
  if (renderPending_) return;
  renderPending_ = true;
  std::weak_ptr<Screen*> self = self_;
  // The task holds self_ only weakly, so it does nothing if the Screen was destroyed before the
  // loop ran it.
  Loop::current().post([self] {
    if (std::shared_ptr<Screen*> screen = self.lock(); screen && (*screen)->renderPending_) {
      (*screen)->render();
    }
  });
}

bool Screen::dispatch(const std::string& id, const std::string& value) {
  auto found = handlers_.find(id);
  if (found == handlers_.end()) return false;
  // The handler may cause a render that replaces the table it lives in.
  ActionHandler handler = found->second;
  try {
    handler(value);
  } catch (...) {
    reportUnhandledFailure(std::current_exception());
  }
  // Asked for even when the handler threw, since the handler may have changed state before it
  // failed.
  requestRender();
  return true;
}

}  // namespace quillmark
