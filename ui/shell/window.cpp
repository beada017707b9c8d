#include "ui/shell/window.hpp"

namespace quillmark {

void revealWindow(WindowPort& window) {
  window.show();
  window.unminimize();
  window.setFocus();
}

void closeToTray(WindowPort& window) {
  window.onCloseRequested([&window](CloseRequest& request) {
    request.cancel();
    window.hide();
  });
}

bool startedMinimized(CommandLinePort& commandLine) {
  try {
    auto matches = commandLine.matches();
    auto flag = matches.find("minimized");
    return flag != matches.end() && flag->second;
  } catch (...) {
    return false;
  }
}

}  // namespace quillmark
