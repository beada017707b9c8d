/*
 * Wraps one Xlib connection, opened in the constructor and closed in the destructor, so tests can
 * inspect and drive the program's windows. Window lookups walk the root's direct children and read
 * each window's properties through the private property helper. That helper copies the raw bytes
 * out and frees Xlib's buffer, and the typed readers (title, Motif hints, window state) then read
 * those bytes by the format returned. The two wait methods poll a check every 20 ms until it holds
 * or a deadline passes. Pointer input goes through XTest and the close request through a client
 * message, each flushed at once so the program gets it without waiting for a later request.
 */
#include "tests/e2e/x11_display.hpp"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace quillmark::testing {

namespace {

// Runs check before it looks at the deadline, so even a zero timeout gives one try. Example: a 60
// ms timeout checks at about 0, 20, 40 and 60 ms and then gives false.
template <class Check>
bool waitFor(Check check, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!check()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

// Throws when the display cannot be opened, so a built object always holds a live connection.
X11Display::X11Display(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot open display " + name);
  // The program's windows come and go while the test looks at them; a request
  // about a window that is gone answers nothing instead of ending the test.
  XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
}

// Copying is deleted, so each opened connection is closed exactly once.
X11Display::~X11Display() { XCloseDisplay(display_); }

// With only_if_exists False, a name not yet known to the server creates the atom instead of giving
// None.
unsigned long X11Display::atom(const char* name) { return XInternAtom(display_, name, False); }

// Reads up to 1 << 16 items of any type and leaves the property in place. It fails when the call
// fails or when there is no property, because Xlib then hands back no data.
std::optional<std::vector<unsigned char>> X11Display::property(Window window, const char* name,
                                                               int& format, unsigned long& count) {
  Atom type = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, atom(name), 0, 1 << 16, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  // Format 32 items sit in client memory as C longs, whatever their wire size. Example: 3 items of
  // format 32 on a host with 8-byte longs give 24 bytes, and 5 items of format 8 give 5.
  std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  std::vector<unsigned char> bytes(data, data + count * unit);
  XFree(data);
  return bytes;
}

// Looks only at the root's direct children, not their descendants; XQueryTree writes the root back
// into root.
std::vector<Window> X11Display::windowsWithRole(const std::string& role) {
  ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<Window> found;
  if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    int format;
    unsigned long items;
    auto value = property(children[i], "WM_WINDOW_ROLE", format, items);
    // The role bytes are compared whole, so they must equal role exactly, with nothing trailing.
    if (value && std::string(value->begin(), value->end()) == role) found.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// A check that sees zero or two matching windows keeps waiting. The first time exactly one is seen
// it is kept and the wait ends; if the deadline comes first, the result is empty.
std::optional<Window> X11Display::waitForWindow(const std::string& role,
                                                std::chrono::milliseconds timeout) {
  std::optional<Window> window;
  waitFor([&] {
    auto windows = windowsWithRole(role);
    if (windows.size() == 1) window = windows.front();
    return window.has_value();
  }, timeout);
  return window;
}

// For a window that is gone, XGetWindowAttributes fails, the error handler swallows the error, and
// this gives false.
bool X11Display::isViewable(Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

// With viewable false it also ends when the window has been destroyed, since isViewable then gives
// false.
bool X11Display::waitForViewable(Window window, bool viewable, std::chrono::milliseconds timeout) {
  return waitFor([&] { return isViewable(window) == viewable; }, timeout);
}

// x and y are relative to the parent, which for a window found by windowsWithRole is the root.
WindowGeometry X11Display::geometry(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  return {attributes.x, attributes.y, attributes.width, attributes.height};
}

// Gives a size only when WM_NORMAL_HINTS is present and carries the PMinSize flag.
std::optional<std::pair<int, int>> X11Display::minimumSize(Window window) {
  XSizeHints hints;
  long supplied = 0;
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) {
    return std::nullopt;
  }
  return std::make_pair(hints.min_width, hints.min_height);
}

// Both an absent property and an empty title give an empty string.
std::string X11Display::title(Window window) {
  int format;
  unsigned long count;
  auto value = property(window, "_NET_WM_NAME", format, count);
  return value ? std::string(value->begin(), value->end()) : std::string();
}

// Only a format 32 property is accepted, and each item becomes one long.
std::optional<std::vector<long>> X11Display::motifHints(Window window) {
  int format;
  unsigned long count;
  auto value = property(window, "_MOTIF_WM_HINTS", format, count);
  if (!value || format != 32) return std::nullopt;
  std::vector<long> hints(count);
  std::memcpy(hints.data(), value->data(), count * sizeof(long));
  return hints;
}

// Each item is an atom held in a long, and each one is turned into its name in stored order, so
// count items give count names.
std::vector<std::string> X11Display::netWmState(Window window) {
  int format;
  unsigned long count;
  std::vector<std::string> names;
  auto value = property(window, "_NET_WM_STATE", format, count);
  if (!value || format != 32) return names;
  for (unsigned long i = 0; i < count; ++i) {
    ::Atom state;
    std::memcpy(&state, value->data() + i * sizeof(long), sizeof state);
    char* name = XGetAtomName(display_, state);
    names.emplace_back(name);
    XFree(name);
  }
  return names;
}

// Reads a 1-by-1 image of the root window at x, y and keeps the low 24 bits of the pixel. Throws
// when the image cannot be read, for example off screen.
std::uint32_t X11Display::pixelAt(int x, int y) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("cannot read the screen");
  std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xffffff;
  XDestroyImage(image);
  return pixel;
}

// Sends straight to the window with no event mask, so only the client that owns the window gets
// it. The first data item is WM_DELETE_WINDOW and the second is the timestamp.
void X11Display::requestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

// Coordinates are on the default screen's root. XFlush sends the event before the call returns.
void X11Display::movePointer(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XFlush(display_);
}

// Button 1 only. A click takes a call with true and then one with false.
void X11Display::pressButton(bool down) {
  XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
  XFlush(display_);
}

}  // namespace quillmark::testing
