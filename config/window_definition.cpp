/*
 * Starts from the struct's defaults and overrides only what the main window needs: hidden,
 * frameless, dark, centred, not maximizable, and at least 360 by 480.
 */
#include "config/window_definition.hpp"

namespace quillmark {

WindowDefinition mainWindow() {
  WindowDefinition window;
  window.label = "main";
  window.page = "index.html";
  window.title = "Quillmark";
  window.width = 420;
  window.height = 680;
  window.minWidth = 360;
  window.minHeight = 480;
  window.centred = true;
  window.maximizable = false;
  window.visible = false;
  window.decorations = false;
  window.theme = WindowTheme::Dark;
  window.background = Colour{6, 7, 12, 255};
  return window;
}

}  // namespace quillmark
