// <app-status>: what the window shows once the set-up is done: who is signed
// in and how the account stands, whether the app hears the service, one card
// per game folder with its addon's state, the upload problems, "Your play"
// and the settings. Everything comes from the root service; the screen keeps
// only the passing state of the Tester and world-map toggles while their
// change runs, which starts empty each time the screen is shown anew. Render
// it in a scope of its own.
#pragma once

#include "ui/core/recorder_service.hpp"
#include "ui/screens/component.hpp"

namespace quillmark {

class StatusScreen final : public Component {
 public:
  explicit StatusScreen(RecorderService& service) : service_(service) {}
  Node render(RenderContext& context) override;

 private:
  RecorderService& service_;
};

}  // namespace quillmark
