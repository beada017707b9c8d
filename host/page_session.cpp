/*
 * Wires one page's ports together in member declaration order, which the constructor's
 * initialisers rely on, and routes the page's messages to the screens. retire cuts those links so
 * that a page loaded later is not touched by this session.
 */
#include "host/page_session.hpp"

#include "host/host_recorder_deps.hpp"
#include "host/host_services.hpp"
#include "ui/async/error_text.hpp"

namespace quillmark {

PageSession::PageSession(Application& application, MainWindow& window,
                         std::shared_ptr<TokenVault> tokens)
    : window_(window),
      windowPort_(window),
      trayPort_(application.context().package.productName, application.context().defaultWindowIcon),
      process_(requiredService<ProcessControlService>(application),
               requiredService<SettingsStoreService>(application).port()),
      commandLine_(requiredService<CommandLineService>(application)),
      tray_(trayPort_, windowPort_, process_),
      folders_(requiredService<FolderDialog>(application)),
      service_(RecorderSettings::built(),
               RecorderHost{hostRecorderDeps(application, std::move(tokens), windowPort_, tray_, process_),
                            windowPort_, tray_, commandLine_, folders_, page_}),
      titleBarActions_(windowPort_, [&window](const std::string& error) {
        // Title bar failures are written to the page's console rather than thrown.
        window.webView().writeConsole("Quillmark window: " + error);
      }),
      screens_(service_, titleBarActions_, page_, [this](const std::string& html) {
        // After retire, renders are dropped, since the web view may already show another page.
        if (!retired_) window_.webView().render(html);
      }) {
  setUnhandledFailureHandler([&window](std::exception_ptr failure) {
    window.webView().writeConsole("Quillmark: unhandled failure: " + errorText(failure));
  });
  window_.webView().onMessage([this](const std::string& text) { screens_.receive(text); });
}

void PageSession::retire() {
  retired_ = true;  // its renders would land in the next page
  window_.webView().onMessage(nullptr);
  window_.onCloseRequested(nullptr);
  setUnhandledFailureHandler({});
  // The core may not exist yet, when the page never reported that its script runs.
  if (Recorder* core = service_.recorder()) core->stop();
  // Detached, so retire does not wait for the tray icon to go.
  tray_.removeTray().detach();
}

}  // namespace quillmark
