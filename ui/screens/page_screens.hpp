// PageScreens: the screens of a page, whatever carries the page's messages
// (the window's bridge, or the example-screen server's over HTTP). The root
// screen is built when the page's runtime first says it is ready, so the root
// service starts once; every "ready" paints the whole tree, so a page loaded
// anew (the window's, after its web process died) shows the screens as they
// are, the set-up step the user was on included. The page's network and
// visibility events go to `events`, its actions to the screen. Loop thread
// only; the service, the title bar's actions and the events must outlive it.
#pragma once

#include "ui/core/recorder_service.hpp"
#include "ui/ports/page_events.hpp"
#include "ui/screens/app_root.hpp"
#include "ui/screens/screen.hpp"
#include "ui/screens/title_bar.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class PageScreens {
 public:
  // `previews` and `showPreview` are the example screens' picker (AppRoot).
  PageScreens(RecorderService& service, TitleBarActions& titleBar, PageEvents& events, Screen::Paint paint,
              std::vector<std::string> previews = {}, AppRoot::ShowPreview showPreview = {});
  PageScreens(const PageScreens&) = delete;
  PageScreens& operator=(const PageScreens&) = delete;

  // One message as the runtime posts it (page_message.hpp); text that is no
  // such message is ignored.
  void receive(std::string_view text);

 private:
  RecorderService& service_;
  TitleBarActions& titleBar_;
  PageEvents& events_;
  Screen::Paint paint_;
  std::vector<std::string> previews_;
  AppRoot::ShowPreview showPreview_;
  std::unique_ptr<AppRoot> root_;
  std::unique_ptr<Screen> screen_;
};

}  // namespace quillmark
