#include "host/stand_in_interface.hpp"

#include "host/host_services.hpp"
#include "ui/shell/window.hpp"

#include "ui/screens/page_message.hpp"

namespace quillmark {

namespace {

// Throws logic_error when the application has no service of that type, so construction fails
// instead of binding a reference to nothing.
template <class Service>
Service& required(Application& application) {
  Service* service = application.service<Service>();
  if (service == nullptr) throw std::logic_error("a host service is missing");
  return *service;
}

}  // namespace

StandInInterface::StandInInterface(Application& application, MainWindow& window)
    : window_(window),
      windowPort_(window),
      trayPort_(application.context().package.productName, application.context().defaultWindowIcon),
      process_(required<ProcessControlService>(application),
               required<SettingsStoreService>(application).port()),
      commandLine_(required<CommandLineService>(application)),
      tray_(trayPort_, windowPort_, process_),
      titleBarActions_(windowPort_),
      titleBar_(titleBarActions_),
      status_("Starting\u2026"),
      screen_(*this, [this](const std::string& html) { window_.webView().render(html); }) {
  // The handler captures this, which is why the destructor clears it.
  window_.webView().onMessage([this](const std::string& text) { onPageMessage(text); });
}

StandInInterface::~StandInInterface() {
  // The window outlives this page's interface.
  window_.webView().onMessage(nullptr);
  // The close listener is cleared as well, so the window keeps no handler that reaches into a
  // destroyed interface.
  window_.onCloseRequested(nullptr);
}

Task<void> StandInInterface::start() {
  // The failure text is carried out of the catch block because co_await may not appear inside a
  // handler. Either way, the window is revealed after the try.
  std::string failure;
  try {
    co_await closeToTray(windowPort_);
    co_await tray_.createTray(*this);
    show("Quillmark is running. Closing this window keeps it in the tray.");
    // When started minimized, the coroutine returns without revealing the window. A throw in any
    // earlier step skips this line, so the window is shown with the failure message.
    if (co_await startedMinimized(commandLine_)) co_return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) show("Quillmark could not start: " + failure);
  co_await revealWindow(windowPort_);
}

void StandInInterface::checkNow() { show("Nothing to check yet."); }

void StandInInterface::show(std::string status) {
  status_ = std::move(status);
  screen_.requestRender();
}

Node StandInInterface::render(RenderContext& context) {
  return el("app-root", {},
            {context.child("title-bar", titleBar_),
             el("main", {{"class", "screen"}},
                {el("div", {{"class", "column"}}, {el("p", {{"role", "status"}}, {text(status_)})})})});
}

void StandInInterface::onPageMessage(const std::string& text) {
  std::optional<PageMessage> message = parsePageMessage(text);
  if (!message) return;
  if (message->kind == PageMessage::Kind::Ready) {
    screen_.render();
    // A later "Ready" only renders again; the startup runs once per interface.
    if (!started_) {
      started_ = true;
      start().detach();
    }
  } else if (message->kind == PageMessage::Kind::Action) {
    screen_.dispatch(message->action, message->value);
  }
}

}  // namespace quillmark
