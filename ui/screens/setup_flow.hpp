// <app-setup>: leads a new user through four steps (find the game folder,
// sign in with a device code, wait for the administrator's approval, done),
// with the step list, the step's frame and Back / Next / Finish. The step
// shown follows the reached step by the rules of setup_steps.hpp; it and the
// ticked folders are the flow's only own state, made afresh each time the
// flow comes to be shown. Render it in a scope of its own.
#pragma once

#include "ui/core/recorder_service.hpp"
#include "ui/screens/component.hpp"

#include <functional>

namespace quillmark {

class SetupFlow final : public Component {
 public:
  // `finished` runs at "Finish".
  SetupFlow(RecorderService& service, std::function<void()> finished)
      : service_(service), finished_(std::move(finished)) {}
  Node render(RenderContext& context) override;

 private:
  RecorderService& service_;
  std::function<void()> finished_;
};

}  // namespace quillmark
