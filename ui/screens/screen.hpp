// Screen: the root of one page's components. It renders the root component,
// hands the tree's HTML to `paint` (the host's render call into the page), and
// routes the page's actions to the handlers of the latest render. Renders that
// are asked for are coalesced into one, run from the loop; a handler's run
// asks for one. The root component must outlive the Screen. Loop thread only.
#pragma once

#include "ui/async/value_cell.hpp"
#include "ui/screens/node.hpp"
#include "ui/screens/component.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace quillmark {

class Screen {
 public:
  using Paint = std::function<void(const std::string& html)>;

  Screen(Component& root, Paint paint);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();

  // Renders and paints now (a page that has just loaded needs its first tree).
  void render();
  // One render soon, for every request made until it runs.
  void requestRender();
  // A render after every set of `cell`, for as long as the Screen lives.
  template <class T>
  void watch(ValueCell<T>& cell) {
    subscriptions_.push_back(cell.subscribe([this](const T&) { requestRender(); }));
  }

  // Runs the handler that the latest render gave `id`, then asks for a render.
  // False for an id the latest render does not hold (an event from a page that
  // had not caught up yet). A handler's failure goes to the loop's
  // unhandled-failure handler, since the page that sent the event waits for
  // no answer.
  bool dispatch(const std::string& id, const std::string& value);

  // The latest tree; an empty <app-root> before the first render.
  const Node& tree() const { return tree_; }

 private:
  friend class RenderContext;
  friend class RenderRequest;

  struct Slot {
    std::shared_ptr<void> value;
    std::type_index type;
    bool used = false;
  };

  Component& root_;
  Paint paint_;
  Node tree_;
  std::map<std::string, ActionHandler, std::less<>> handlers_;
  std::map<std::string, ActionHandler, std::less<>> pendingHandlers_;  // of the running render
  std::map<std::string, Slot, std::less<>> slots_;
  std::map<std::string, Slot, std::less<>> pageSlots_;  // kept for the Screen's life
  std::vector<std::string> scopes_;  // entered during the running render
  std::shared_ptr<Screen*> self_;    // RenderRequests and posted renders hold it weakly
  bool renderPending_ = false;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quillmark
