// PageEvents: what the page hears of its surroundings: the network coming back
// ("online") and the page becoming visible. The host reports them; one
// listener of each kind is held, a new one replacing the last. Loop thread only.
#pragma once

#include <functional>

namespace quillmark {

class PageEvents {
 public:
  using Listener = std::function<void()>;

  void onOnline(Listener listener) { onOnline_ = std::move(listener); }
  void onVisible(Listener listener) { onVisible_ = std::move(listener); }

  // The host's side: the page reported the event.
  void online() const {
    if (onOnline_) onOnline_();
  }
  void visible() const {
    if (onVisible_) onVisible_();
  }

 private:
  Listener onOnline_;
  Listener onVisible_;
};

}  // namespace quillmark
