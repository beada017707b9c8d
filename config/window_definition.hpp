// The definition of the program's one window, "main": created hidden at start,
// frameless and dark, with the embedded page. The interface draws its own title
// bar and decides when to show the window; closing it only hides it. Settings not
// held here stay at the window shell's defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quillmark {

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  friend bool operator==(const Colour&, const Colour&) = default;
};

enum class WindowTheme { Light, Dark };

// Sizes are logical pixels.
struct WindowDefinition {
  std::string label;
  bool createdAtStart = true;
  std::string page;  // path of the embedded page
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> minWidth;
  std::optional<int> minHeight;
  std::optional<int> maxWidth;
  std::optional<int> maxHeight;
  std::optional<std::pair<int, int>> position;  // x, y; none: the shell places it
  bool centred = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  std::optional<WindowTheme> theme;  // none: follow the system
  std::optional<Colour> background;  // painted before the page is
  bool focus = true;                 // takes the focus when shown
  bool fileDragAndDrop = true;
  bool skipTaskbar = false;
  bool transparent = false;
};

WindowDefinition mainWindow();

}  // namespace quillmark
