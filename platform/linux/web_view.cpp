/*
 * Implements WebView on WebKitGTK. The constructor builds an ephemeral context that serves the
 * page files under the program's scheme, a content manager with three message bridges and the
 * injected drag script, and the view with its policy, load and crash handlers. Scheme requests go
 * through serve, navigations through decidePolicy, and page messages through ownText before any
 * listener hears them. Hiding a shown page arms a timer whose freshen ends the web process;
 * processTerminated then reloads through loadAgain, which injects the last posted place, while
 * crash reloads are rationed by ReloadLimit.
 */
#include "platform/linux/web_view.hpp"

#include "platform/log.hpp"
#include "ui/text/url.hpp"

#ifdef QUILLMARK_AUTOMATION
#include "platform/linux/automation.hpp"
#endif

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace quillmark {

namespace {

// Names of the script message handlers; each must match the suffix of its signal connected in the
// constructor and the name the page posts to.
constexpr const char* kBridge = "quillmark";
constexpr const char* kDragBridge = "quillmarkDrag";
constexpr const char* kPlaceBridge = "quillmarkPlace";

// Turns a press on a drag region into a message, so the host can start moving
// the window while the button is still down. Clickable elements keep their
// clicks; a double press is no drag.
constexpr const char* kDragScript = R"js(
document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || event.detail > 1 || !(event.target instanceof Element)) return;
  const clickable = 'a, button, input, select, textarea, label, [data-action], [contenteditable]';
  if (!event.target.closest('[data-drag-region]') || event.target.closest(clickable)) return;
  event.preventDefault();
  window.webkit.messageHandlers.quillmarkDrag.postMessage('');
}, true);
)js";

// Words for the log line in processTerminated; an end asked for through the API, and any reason
// the switch does not name, reads "was ended".
std::string_view deathOf(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "ran out of memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: break;
  }
  return "was ended";
}

// Answers a scheme request with a status, a body, a content type and an optional
// Content-Security-Policy.
void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string bytes,
            const std::string& contentType, const std::string& policy) {
  // The size is read before the move empties `bytes`; the string is moved to the heap so its
  // buffer stays valid as long as the GBytes, whose free function deletes it.
  gsize size = bytes.size();
  auto* held = new std::string(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(held->data(), size,
                                            [](gpointer p) { delete static_cast<std::string*>(p); },
                                            held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // An empty policy sends no Content-Security-Policy header at all.
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops the references created here, once the response has been handed to the request.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

}  // namespace

WebView::WebView(const PageFiles& files, std::optional<Colour> background) : files_(files) {
  // Ephemeral: the page keeps nothing of its own on disk; the user's data
  // lives in the host's settings and vault.
  context_ = webkit_web_context_new_ephemeral();
  // Tells the engine to keep little in memory caches, as for a single local document.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), &WebView::serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  content_ = webkit_user_content_manager_new();
  g_signal_connect(content_, "script-message-received::quillmark",
                   G_CALLBACK(&WebView::messageReceived), this);
  g_signal_connect(content_, "script-message-received::quillmarkDrag",
                   G_CALLBACK(&WebView::dragReceived), this);
  g_signal_connect(content_, "script-message-received::quillmarkPlace",
                   G_CALLBACK(&WebView::placeReceived), this);
  webkit_user_content_manager_register_script_message_handler(content_, kBridge);
  webkit_user_content_manager_register_script_message_handler(content_, kDragBridge);
  webkit_user_content_manager_register_script_message_handler(content_, kPlaceBridge);
  // Runs in the top frame before the page's own scripts, so its capturing mousedown listener sees
  // presses first; the local reference is released once the manager has the script.
  WebKitUserScript* drag = webkit_user_script_new(
      kDragScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, drag);
  webkit_user_script_unref(drag);

  WebKitSettings* settings = webkit_settings_new();
  // The page's console is the program's log; it goes to standard output.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

#ifdef QUILLMARK_AUTOMATION
  const gboolean automated = automationRequested();
#else
  constexpr gboolean automated = FALSE;
#endif
  // The context, manager and automation flag are given at creation, as they cannot be changed on
  // an existing view.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content_, "settings", settings,
                                       "is-controlled-by-automation", automated, nullptr));
  g_object_unref(settings);
  // Takes the floating reference, so the view lives until the destructor's unref even after
  // gtk_widget_destroy.
  g_object_ref_sink(view_);
#ifdef QUILLMARK_AUTOMATION
  if (automated) acceptAutomation(context_, view_);
#endif
  if (background) {
    // Colour channels divided by 255.0 into GTK's 0 to 1 range; for example 51 becomes 0.2.
    GdkRGBA rgba{background->red / 255.0, background->green / 255.0, background->blue / 255.0,
                 background->alpha / 255.0};
    webkit_web_view_set_background_color(view_, &rgba);
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebView::decidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&WebView::loadChanged), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&WebView::processTerminated), this);
  // No browser context menu (back, reload, inspect): the page is the program.
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
}

WebView::~WebView() {
  // The timer is cancelled and this object's handlers disconnected first, so no callback reaches
  // it while the view, the manager and the context are released.
  cancelFreshen();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  gtk_widget_destroy(GTK_WIDGET(view_));
  g_object_unref(view_);
  if (placeScript_ != nullptr) webkit_user_script_unref(placeScript_);
  g_object_unref(content_);
  g_object_unref(context_);
}

void WebView::load(std::string_view path) {
  // For either "index.html" or "/index.html" the result is the asset origin followed by
  // "/index.html"; a slash is added only when missing.
  std::string uri = programWindowOrigins().asset + (path.starts_with('/') ? "" : "/") + std::string(path);
  webkit_web_view_load_uri(view_, uri.c_str());
}

void WebView::callWithText(const char* body, std::string_view name, std::string_view text) {
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  const std::string key(name);
  // The text goes in as a named argument rather than being spliced into `body`, so quotes or
  // script in it are never parsed as code; g_strndup copies exactly text.size() bytes, as a
  // string_view need not end in a null.
  g_variant_builder_add(&arguments, "{sv}", key.c_str(),
                        g_variant_new_take_string(g_strndup(text.data(), text.size())));
  // A length of -1 means `body` is read up to its null; no cancellable and no callback, so the
  // result is never awaited.
  webkit_web_view_call_async_javascript_function(view_, body, -1, g_variant_builder_end(&arguments),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebView::render(std::string_view payload) {
  callWithText("if (window.quillmark && typeof window.quillmark.render === 'function') "
               "window.quillmark.render(payload);",
               "payload", payload);
}

void WebView::windowShown(bool shown) {
  // Each call cancels a pending freshen first, so a window shown again within the delay keeps its
  // web process.
  cancelFreshen();
  shown_ = shown;
  if (shown) {
    shownSinceLoad_ = true;
  } else if (shownSinceLoad_) {
    // Only a hide after the page was shown since its last load arms the timer; with the default
    // 30000 ms, a window hidden for 30 s gets its web process ended.
    freshenSource_ = g_timeout_add(static_cast<guint>(freshAfterHidden_.count()), &WebView::freshen, this);
  }
  callWithText("if (window.quillmark && typeof window.quillmark.windowShown === 'function') "
               "window.quillmark.windowShown(state === 'shown');",
               "state", shown ? "shown" : "hidden");
}

void WebView::writeConsole(std::string_view text) { callWithText("console.error(text);", "text", text); }

bool WebView::isOwnAddress(std::string_view uri) {
  // Our pages' origin is the shell's asset origin.
  static const std::optional<std::string> own = urlOrigin(programWindowOrigins().asset);
  std::optional<std::string> origin = urlOrigin(uri);
  // When the asset origin cannot be parsed, `own` is empty and no address counts as ours, so every
  // request gets 404 and every navigation is refused.
  return origin && own && *origin == *own;
}

void WebView::serve(WebKitURISchemeRequest* request, gpointer self) {
  auto* web = static_cast<WebView*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A request whose origin is not the asset origin gets an empty 404 before any file is looked up.
  if (!isOwnAddress(uri)) {
    finish(request, 404, "Not Found", "", "text/plain", "");
    return;
  }
  try {
    // Only the path part is looked up; a missing file is an empty 404, and an exception thrown
    // while finding gives a 500 with its message as the body.
    auto file = web->files_.find(webkit_uri_scheme_request_get_path(request));
    if (!file) {
      finish(request, 404, "Not Found", "", "text/plain", "");
      return;
    }
    finish(request, 200, "OK", std::move(file->bytes), file->contentType, file->policy);
  } catch (const std::exception& e) {
    finish(request, 500, "Internal Server Error", e.what(), "text/plain", "");
  }
}

gboolean WebView::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer self) {
  // Other decision types, such as responses, are left to the default policy by returning FALSE.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A null URI counts as foreign, so it is refused but never handed to the link listener.
  bool own = uri != nullptr && isOwnAddress(uri);
  // New windows are never opened, whatever the address.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !own) {
    webkit_policy_decision_ignore(decision);
    // Only what the user asked for leaves the program: a script alone opens nothing.
    auto* web = static_cast<WebView*>(self);
    // A clicked link to another address is ignored and passed to onLink_; the same address set by
    // a script without a user gesture is ignored silently.
    if (uri != nullptr && !own && webkit_navigation_action_is_user_gesture(action) &&
        web->onLink_) {
      web->onLink_(uri);
    }
    return TRUE;
  }
  // A navigation to our own origin returns FALSE, so the default policy lets it proceed.
  return FALSE;
}

std::optional<std::string> WebView::ownText(WebKitJavascriptResult* result) const {
  const char* current = webkit_web_view_get_uri(view_);
  // Checks the view's current URI rather than the sending frame; while the view is at no address
  // or another one, messages are dropped.
  if (current == nullptr || !isOwnAddress(current)) return std::nullopt;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Posts that are not strings, such as objects or numbers, are dropped rather than converted.
  if (!jsc_value_is_string(value)) return std::nullopt;
  gchar* text = jsc_value_to_string(value);
  std::string message(text);
  g_free(text);
  return message;
}

void WebView::messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self) {
  auto* web = static_cast<WebView*>(self);
  if (!web->onMessage_) return;
  if (std::optional<std::string> message = web->ownText(result)) web->onMessage_(*message);
}

void WebView::placeReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* web = static_cast<WebView*>(self);
  // Only the newest place is kept; it reaches a page only when loadAgain reloads.
  if (std::optional<std::string> place = web->ownText(result)) web->place_ = std::move(*place);
}

gboolean WebView::freshen(gpointer self) {
  auto* web = static_cast<WebView*>(self);
  // Zeroed first because returning G_SOURCE_REMOVE destroys the source, so a later cancelFreshen
  // must not remove it again.
  web->freshenSource_ = 0;
  // A web process that is still starting must not be ended: the engine aborts
  // the whole program then. Its load finishes first, and the next hide tries again.
  if (web->loaded_) {
    // Marks the death as asked for, so processTerminated reloads without counting it against
    // ReloadLimit.
    web->freshening_ = true;
    webkit_web_view_terminate_web_process(web->view_);
  }
  return G_SOURCE_REMOVE;
}

void WebView::cancelFreshen() {
  if (freshenSource_ != 0) g_source_remove(freshenSource_);
  freshenSource_ = 0;
}

void WebView::processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* web = static_cast<WebView*>(self);
  // The new process has not loaded yet, so freshen must not end it before its load finishes.
  web->loaded_ = false;
  if (web->freshening_) {
    web->freshening_ = false;
    web->loadAgain();
    return;
  }
  // Read before died records this death, so the give-up line is written only on the death that
  // reaches the limit; later deaths log nothing.
  const bool letGo = web->reloads_.gaveUp();
  if (web->reloads_.died(ReloadLimit::Clock::now())) {
    writeToLog("the window's web process " + std::string(deathOf(reason)) + "; its page loads again");
    web->loadAgain();
  } else if (!letGo) {
    writeToLog("the window's web process " + std::string(deathOf(reason)) + ", " +
               std::to_string(ReloadLimit::kDeaths) +
               " times within a minute; its page is not loaded again until Quillmark starts anew");
  }
}

void WebView::loadAgain() {
  // A reload counts as laid out only when the window shows now, so a page reloaded while hidden
  // arms no freshen on the next hide.
  shownSinceLoad_ = shown_;
  // The previous place script is removed first, so the next page gets a single assignment, of the
  // newest place.
  if (placeScript_ != nullptr) {
    webkit_user_content_manager_remove_script(content_, placeScript_);
    webkit_user_script_unref(placeScript_);
    placeScript_ = nullptr;
  }
  if (!place_.empty()) {
    // A string literal of the page's text, whatever it holds.
    const std::string literal =
        nlohmann::json(place_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    placeScript_ = webkit_user_script_new(("window.quillmarkPlace = " + literal + ";").c_str(),
                                          WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, placeScript_);
  }
  webkit_web_view_reload(view_);
}

void WebView::dragReceived(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
  auto* web = static_cast<WebView*>(self);
  // The posted value is ignored; only the arrival of a post matters.
  if (web->onDrag_) web->onDrag_();
}

void WebView::loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* web = static_cast<WebView*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  // loaded_ stays false from STARTED until FINISHED, the span in which freshen must not end the
  // web process.
  if (event == WEBKIT_LOAD_STARTED) web->loaded_ = false;
  if (event == WEBKIT_LOAD_FINISHED) web->loaded_ = true;
  // COMMITTED means the new document has replaced the old one, before its scripts run; only
  // commits of our own origin reach onCommitted_.
  if (event == WEBKIT_LOAD_COMMITTED && uri != nullptr && isOwnAddress(uri) && web->onCommitted_) {
    web->onCommitted_();
  }
}

}  // namespace quillmark
