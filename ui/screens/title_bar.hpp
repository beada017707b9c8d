// The title bar across the top of the frameless window: the crest, the word
// mark and the minimise and close buttons. The bar is the window's drag
// region (data-drag-region covers everything inside it but what is
// clickable). TitleBarActions turns the buttons into window operations that
// never fail: a failure goes to the reporter and the bar goes on.
#pragma once

#include "ui/async/task.hpp"
#include "ui/ports/window_ports.hpp"
#include "ui/screens/component.hpp"

#include <functional>
#include <string>

namespace quillmark {

class TitleBarActions {
 public:
  using Reporter = std::function<void(const std::string& error)>;

  // The default reporter writes "Quillmark window: " and the error to the
  // console log (standard error). `controls` must outlive this object.
  explicit TitleBarActions(WindowControls& controls, Reporter reporter = {});
  TitleBarActions(const TitleBarActions&) = delete;
  TitleBarActions& operator=(const TitleBarActions&) = delete;

  Task<void> minimize();
  Task<void> close();

 private:
  WindowControls& controls_;
  Reporter reporter_;
};

// The window controls of a page that runs outside the host: there is no
// window to control, so both complete at once and do nothing.
class NoWindowControls final : public WindowControls {
 public:
  Task<void> minimize() override;
  Task<void> close() override;
};

// <app-title-bar>. Render it in the scope "title-bar". `actions` must outlive
// the component.
class TitleBar final : public Component {
 public:
  explicit TitleBar(TitleBarActions& actions) : actions_(actions) {}
  Node render(RenderContext& context) override;

 private:
  TitleBarActions& actions_;
};

}  // namespace quillmark
