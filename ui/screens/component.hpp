// The component model of the screens. A component renders a Node tree from
// the state it is given; the Screen (screen.hpp) renders the root component
// again whenever something asks for it, and the page morphs itself to match.
//
// While a component renders it may, through its RenderContext:
// - register a handler for an element's events (action()): the element gets
//   the returned id as its data-action, and the page's event with that id
//   reaches exactly this handler, however many like it the page shows;
// - keep passing UI state (state()) that lives as long as the component is
//   rendered in the same place, render after render, or state of the whole
//   page (pageState()) that lives as long as the Screen;
// - render child components in scopes of their own (child()), so that their
//   ids and state never meet those of their siblings.
// Every handler's run is followed by a render, since handlers change state.
// A handler runs after its render has returned, so it must not hold a
// component that the render made for the moment: what it changes lives in
// state() or in objects that outlive the Screen's renders.
// State that changes elsewhere asks for one through the Screen (watch(),
// requestRender()) or a RenderRequest. Loop thread only.
#pragma once

#include "ui/screens/node.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

namespace quillmark {

class RenderContext;
class Screen;

class Component {
 public:
  virtual ~Component() = default;
  virtual Node render(RenderContext& context) = 0;
};

// The value of the page's event: the element's data-value, or a failed
// picture's; often empty.
using ActionHandler = std::function<void(const std::string& value)>;

// Asks the Screen it came from for a render; does nothing once that Screen is
// gone. Copyable, for work that finishes later.
class RenderRequest {
 public:
  RenderRequest() = default;
  void operator()() const;

 private:
  friend class RenderContext;
  explicit RenderRequest(std::weak_ptr<Screen*> screen) : screen_(std::move(screen)) {}
  std::weak_ptr<Screen*> screen_;
};

class RenderContext {
 public:
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // The data-action id under which the page's events reach `handler`: the
  // scope's path, a colon and `name` ("title-bar:minimize"; at the top, the
  // name alone). A name used twice in one scope is a std::logic_error.
  std::string action(std::string_view name, ActionHandler handler);

  // This scope's state named `key`, made from `init...` the first time; it
  // goes away after a render that did not ask for it. Asking for the same key
  // with another type is a std::logic_error.
  template <class T, class... Args>
  T& state(std::string_view key, Args&&... init) {
    bool fresh = false;
    std::shared_ptr<void>& held = slot(key, typeid(T), false, fresh);
    if (fresh) held = std::make_shared<T>(std::forward<Args>(init)...);
    return *static_cast<T*>(held.get());
  }

  // The page's state named `key`, the same in every scope and kept for the
  // Screen's life: what holds for the page, not for one place in it (the
  // pictures that failed to load). The same type rule as state().
  template <class T>
  T& pageState(std::string_view key) {
    bool fresh = false;
    std::shared_ptr<void>& held = slot(key, typeid(T), true, fresh);
    if (fresh) held = std::make_shared<T>();
    return *static_cast<T*>(held.get());
  }

  // Renders `component` in the child scope `key` of this one. A key used twice
  // in one scope is a std::logic_error.
  Node child(std::string_view key, Component& component);

  RenderRequest renderRequest() const;

 private:
  friend class Screen;
  explicit RenderContext(Screen& screen) : screen_(screen) {}
  std::shared_ptr<void>& slot(std::string_view key, std::type_index type, bool page, bool& fresh);

  Screen& screen_;
  std::string scope_;
};

}  // namespace quillmark
