// The test's own connection to the program's X display: finding the program's
// window, reading what the window manager would read (its size hints, its
// frame and function hints, its state), sending the system's close request,
// and moving the real pointer with XTest. Without a window manager the
// window's position is its position on the root.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace quillmark::testing {

// An X window id; Xlib's own header stays out of the tests, whose names it
// would clash with.
using Window = unsigned long;

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class X11Display {
 public:
  explicit X11Display(const std::string& name);
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;
  ~X11Display();

  // The top-level windows whose WM_WINDOW_ROLE is `role`.
  std::vector<Window> windowsWithRole(const std::string& role);
  // Waits until exactly one such window exists; gives it.
  std::optional<Window> waitForWindow(const std::string& role,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

  bool isViewable(Window window);
  // Waits until the window is (or is not) viewable; gives whether it got so.
  bool waitForViewable(Window window, bool viewable,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60));
  WindowGeometry geometry(Window window);
  std::optional<std::pair<int, int>> minimumSize(Window window);
  std::string title(Window window);
  // The _MOTIF_WM_HINTS: flags, functions, decorations.
  std::optional<std::vector<long>> motifHints(Window window);
  std::vector<std::string> netWmState(Window window);
  // The pixel's red, green and blue on the screen.
  std::uint32_t pixelAt(int x, int y);

  // The close a window manager sends: WM_DELETE_WINDOW.
  void requestClose(Window window);

  // The real pointer, through XTest.
  void movePointer(int x, int y);
  void pressButton(bool down);

 private:
  unsigned long atom(const char* name);
  // The property's items (each a long for 32-bit formats) and its format.
  std::optional<std::vector<unsigned char>> property(Window window, const char* name, int& format,
                                                     unsigned long& count);

  _XDisplay* display_;
};

}  // namespace quillmark::testing
