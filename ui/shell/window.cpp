/*
 * Window helpers that chain AppWindow port calls and read the start-minimized flag.
 */
#include "ui/shell/window.hpp"

namespace quillmark {

Task<void> revealWindow(AppWindow& window) {
  co_await window.show();
  co_await window.unminimize();
  co_await window.setFocus();
}

Task<void> closeToTray(AppWindow& window) {
  // The handler hides the window without waiting and returns at once, having cancelled the close.
  co_await window.onCloseRequested([&window](CloseRequest& request) {
    request.cancel();
    window.hide().detach();
  });
}

Task<bool> startedMinimized(ParsedCommandLine& commandLine) {
  try {
    CommandLineMatches matches = co_await commandLine.matches();
    auto flag = matches.find("minimized");
    // A flag that is present but false also gives false.
    co_return flag != matches.end() && flag->second;
  } catch (...) {
    co_return false;
  }
}

}  // namespace quillmark
