/*
 * Routes each page message to its place. The first ready builds the AppRoot and its Screen, and
 * every ready paints. Network and visibility events go to PageEvents, and actions go to the
 * Screen's dispatch.
 */
#include "ui/screens/page_screens.hpp"

#include "ui/screens/page_message.hpp"

#include <optional>
#include <utility>

namespace quillmark {

PageScreens::PageScreens(RecorderService& service, TitleBarActions& titleBar, PageEvents& events,
                         Screen::Paint paint, std::vector<std::string> previews, AppRoot::ShowPreview showPreview)
    : service_(service),
      titleBar_(titleBar),
      events_(events),
      paint_(std::move(paint)),
      previews_(std::move(previews)),
      showPreview_(std::move(showPreview)) {}

void PageScreens::receive(std::string_view text) {
  std::optional<PageMessage> message = parsePageMessage(text);
  if (!message) return;
  switch (message->kind) {
    case PageMessage::Kind::Ready:
      // root_ is declared before screen_, so the Screen, which holds the root by reference, is
      // destroyed first.
      if (!root_) {
        root_ = std::make_unique<AppRoot>(service_, titleBar_, previews_, showPreview_);
        screen_ = std::make_unique<Screen>(*root_, paint_);
      }
      screen_->render();
      break;
    case PageMessage::Kind::Online:
      events_.online();
      break;
    case PageMessage::Kind::Visible:
      events_.visible();
      break;
    case PageMessage::Kind::Action:
      // An action that arrives before the first ready has no Screen to go to and is dropped.
      if (screen_) screen_->dispatch(message->action, message->value);
      break;
  }
}

}  // namespace quillmark
