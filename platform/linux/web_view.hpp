// WebView: the web view of the window "main". It shows the embedded page under
// our own scheme, quillmark://app/, registered as secure and CORS-enabled (the
// interface's code is a module script and fonts are fetched in CORS mode), and
// refuses every navigation to any other address and every new window. A link
// the user follows to another address is handed to the link listener instead.
//
// The bridge: the page posts text to the host with
// window.webkit.messageHandlers.quillmark.postMessage(text) (the handler's
// presence is how the page knows it runs in the host); the host calls the
// page's window.quillmark.render(payload) with render() and
// window.quillmark.windowShown(shown) with windowShown(). Elements inside an
// element marked data-drag-region move the window when pressed, unless they
// are clickable.
//
// When the page's web process dies (the engine's crash, the out-of-memory
// killer), the page loads again and its listeners hear it as a new page. The
// page posts where the user is over a bridge of its own
// (window.webkit.messageHandlers.quillmarkPlace, a text of the page's
// making); the view holds the latest and hands it to the page that loads after
// a death as window.quillmarkPlace, before the page's scripts run. A page that
// keeps dying is let go (ReloadLimit), which the log says once.
//
// GTK main thread only. The page files must outlive the view.
#pragma once

#include "config/window_definition.hpp"
#include "platform/page_files.hpp"
#include "platform/reload_limit.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

class WebView {
 public:
  static constexpr std::chrono::milliseconds kFreshAfterHidden{30000};
  using MessageListener = std::function<void(const std::string& text)>;
  using Listener = std::function<void()>;

  // `background` is painted until the page paints.
  WebView(const PageFiles& files, std::optional<Colour> background);
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  ~WebView();

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* view() const { return view_; }

  // Loads the embedded page at `path` ("index.html" or "/index.html").
  void load(std::string_view path);
  // Text the page posted over the bridge; messages from anything but our own
  // page are dropped.
  void onMessage(MessageListener listener) { onMessage_ = std::move(listener); }
  // Each time a page of ours starts to load, before any of its scripts run.
  void onPageCommitted(Listener listener) { onCommitted_ = std::move(listener); }
  // The user followed a link (or asked for a new window) to an address that is
  // not ours; the view itself stays where it is.
  void onLinkOpened(MessageListener listener) { onLink_ = std::move(listener); }
  // The user pressed the mouse on a drag region.
  void onDragRequested(Listener listener) { onDrag_ = std::move(listener); }
  // Calls the page's render function with `payload`; does nothing when the
  // page has none (not loaded yet).
  void render(std::string_view payload);
  // Tells the page that its window shows (before it shows, so the first frame
  // is laid out) or is hidden (after it hid): a hidden window's page lays out
  // nothing. Does nothing when the page has no such function. A page that was
  // shown and then stays hidden for `freshAfterHidden` is loaded again in a new
  // web process, which lays nothing out: the engine holds on to what laying out
  // and painting the screens took for as long as its process lives.
  void windowShown(bool shown);
  // How long a hidden page keeps the web process it was shown in.
  void setFreshAfterHidden(std::chrono::milliseconds delay) { freshAfterHidden_ = delay; }
  // Writes `text` to the page's console as an error (WebKitGTK has no console
  // of its own to write to), where the page's own messages go.
  void writeConsole(std::string_view text);

  // Whether the view may go to `uri`: only addresses of our own origin.
  static bool isOwnAddress(std::string_view uri);

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer self);
  static void messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self);
  static void dragReceived(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void placeReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  // Runs the function `body` in the page with one text argument `name`.
  void callWithText(const char* body, std::string_view name, std::string_view text);
  // Whether the message came from a page of ours; its text then, when it is one.
  std::optional<std::string> ownText(WebKitJavascriptResult* result) const;
  // Loads the page again, with the place it last posted.
  void loadAgain();
  // Ends a hidden page's web process, to be loaded again in a new one.
  static gboolean freshen(gpointer self);
  void cancelFreshen();

  const PageFiles& files_;
  WebKitWebContext* context_;
  WebKitUserContentManager* content_;
  WebKitWebView* view_;
  MessageListener onMessage_;
  Listener onCommitted_;
  Listener onDrag_;
  MessageListener onLink_;
  std::string place_;                     // the latest the page posted
  WebKitUserScript* placeScript_ = nullptr;  // hands it to the next page
  ReloadLimit reloads_;
  std::chrono::milliseconds freshAfterHidden_ = kFreshAfterHidden;
  guint freshenSource_ = 0;
  bool shown_ = false;           // the window shows
  bool loaded_ = false;          // the page finished loading in its web process
  bool shownSinceLoad_ = false;  // and was laid out in it
  bool freshening_ = false;      // the web process ends because we asked
};

}  // namespace quillmark
