/*
 * Carries out the render context's bookkeeping on the Screen. Action ids and child scope paths
 * must be unique within one render, and state slots are found by scope and key and checked against
 * their type.
 */
#include "ui/screens/component.hpp"

#include "ui/screens/screen.hpp"

#include <algorithm>
#include <stdexcept>

namespace quillmark {

void RenderRequest::operator()() const {
  // The weak pointer no longer locks once the Screen is gone, so a late request does nothing.
  if (std::shared_ptr<Screen*> screen = screen_.lock()) (*screen)->requestRender();
}

std::string RenderContext::action(std::string_view name, ActionHandler handler) {
  std::string id = scope_.empty() ? std::string(name) : scope_ + ":" + std::string(name);
  if (!screen_.pendingHandlers_.emplace(id, std::move(handler)).second) {
    throw std::logic_error("the action \"" + id + "\" is rendered twice");
  }
  return id;
}

Node RenderContext::child(std::string_view key, Component& component) {
  // Scopes nest with slashes: key "status" under the scope "setup" gives "setup/status"; a full
  // path seen twice in one render throws.
  std::string scope = scope_.empty() ? std::string(key) : scope_ + "/" + std::string(key);
  if (std::find(screen_.scopes_.begin(), screen_.scopes_.end(), scope) != screen_.scopes_.end()) {
    throw std::logic_error("the component \"" + scope + "\" is rendered twice");
  }
  screen_.scopes_.push_back(scope);
  RenderContext inner(screen_);
  inner.scope_ = std::move(scope);
  return component.render(inner);
}

RenderRequest RenderContext::renderRequest() const { return RenderRequest(screen_.self_); }

std::shared_ptr<void>& RenderContext::slot(std::string_view key, std::type_index type, bool page, bool& fresh) {
  // Page slots use the bare key, scoped ones "scope#key". A fresh slot's value stays null until
  // state() or pageState() fills it, and used marks the slot as kept for this render.
  std::string id = page ? std::string(key) : scope_ + "#" + std::string(key);
  auto& slots = page ? screen_.pageSlots_ : screen_.slots_;
  auto found = slots.find(id);
  if (found == slots.end()) {
    found = slots.emplace(id, Screen::Slot{nullptr, type}).first;
    fresh = true;
  } else if (found->second.type != type) {
    throw std::logic_error("the state \"" + id + "\" is asked for with another type");
  }
  found->second.used = true;
  return found->second.value;
}

}  // namespace quillmark
