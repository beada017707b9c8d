/*
 * Builds one page load of the preview server. The constructor enters the session's own PageLoop,
 * installs a handler that turns unhandled failures into console messages, and then builds the
 * Page, whose screens render through the session's send callback. Each method enters that loop
 * before it touches the Page, so the Page's service, screens and timers are made, used and
 * destroyed with that loop current.
 */
#include "preview/preview_session.hpp"

#include "ui/async/error_text.hpp"
#include "ui/ports/page_events.hpp"
#include "ui/screens/page_screens.hpp"
#include "ui/screens/title_bar.hpp"
#include "ui/text/url.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace quillmark {

namespace {

// Each Page gets its own copy of the built-in settings with preview switched on.
RecorderSettings exampleSettings() {
  RecorderSettings settings = RecorderSettings::built();
  settings.preview = true;
  return settings;
}

}  // namespace

// What the page sees; built and destroyed while the page's loop is current.
struct PreviewSession::Page {
  using json = nlohmann::json;

  // Members are initialised in declaration order, not in the order of this list. So send, window,
  // titleBar and events exist before service and screens take references to them, and the lambdas
  // given to screens can call send. Destruction runs in reverse.
  Page(const ExampleScreens& examples, std::string_view query, std::int64_t nowMs, Send sendToPage)
      : send(std::move(sendToPage)),
        service(exampleSettings(), examples.choose(query, nowMs)),
        screens(service, titleBar, events, [this](const std::string& html) { send(json{{"render", html}}.dump()); },
                examples.keys, [this](const std::string& key) {
                  // A picker choice becomes a reload message: key k is form-encoded into
                  // {"query":"?preview=k"}.
                  send(json{{"query", "?" + formEncode({{"preview", key}})}}.dump());
                }) {}

  Send send;
  NoWindowControls window;
  TitleBarActions titleBar{window};
  PageEvents events;
  ExampleService service;
  PageScreens screens;
};

PreviewSession::PreviewSession(Loop& program, const ExampleScreens& examples, std::string_view query, Send send)
    : loop_(program) {
  PageLoop::Enter in(loop_);
  setUnhandledFailureHandler([send](std::exception_ptr failure) {
    send(nlohmann::json{{"console", "Quillmark: unhandled failure: " + errorText(failure)}}.dump());
  });
  // The handler is installed before the Page is built, so a failure while building it also reaches
  // the page's console. The handler keeps its own copy of send, because the original is moved into
  // the Page.
  page_ = std::make_unique<Page>(examples, query, loop_.nowMs(), std::move(send));
}

PreviewSession::~PreviewSession() {
  PageLoop::Enter in(loop_);
  // The Page is reset inside the Enter scope, so its timers and coroutines are torn down while the
  // session's loop is current.
  page_.reset();
}

void PreviewSession::receive(std::string_view message) {
  PageLoop::Enter in(loop_);
  page_->screens.receive(message);
}

}  // namespace quillmark
