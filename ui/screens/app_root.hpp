// <app-root>: the whole page of the window. It starts the root service and
// shows, below the title bar, exactly one of: the start error, "Starting…",
// the set-up flow or the status screen; then the footer with the app update
// line, the client version and the help link. While an example screen is
// shown, a picker of the example screens stays in a corner.
//
// The set-up flow shows from the moment the service is ready while the setup
// is incomplete (or the example asks for it), and stays until "Finish", what
// ever happens meanwhile; after that it comes back only when the setup is
// found incomplete again. That choice is the root's only own state.
//
// Create it once the page has loaded: it calls the service's init at once,
// without waiting. The service and the title bar's actions must outlive it
// and the Screen it is rendered in.
#pragma once

#include "ui/core/recorder_service.hpp"
#include "ui/screens/component.hpp"
#include "ui/screens/setup_flow.hpp"
#include "ui/screens/status_screen.hpp"
#include "ui/screens/title_bar.hpp"

#include <functional>
#include <string>
#include <vector>

namespace quillmark {

class AppRoot final : public Component {
 public:
  // Reloads the page on the example screen of that key.
  using ShowPreview = std::function<void(const std::string& key)>;

  // `previews`: the example screens' keys in their order, for the picker.
  AppRoot(RecorderService& service, TitleBarActions& titleBar, std::vector<std::string> previews = {},
          ShowPreview showPreview = {});
  AppRoot(const AppRoot&) = delete;
  AppRoot& operator=(const AppRoot&) = delete;

  Node render(RenderContext& context) override;

 private:
  void progressChanged();
  Node footer(RenderContext& context);

  RecorderService& service_;
  TitleBar titleBar_;
  SetupFlow setup_;
  StatusScreen status_;
  std::vector<std::string> previews_;
  ShowPreview showPreview_;
  bool showSetup_ = false;
  std::vector<Subscription> progress_;
  std::vector<Subscription> watch_;  // made at the first render, which brings the render request
};

}  // namespace quillmark
