/*
 * Builds the session's ports, tray, folder chooser and root service in member order, then the
 * title-bar actions and page screens over them, and only then routes page messages into the
 * screens. Title-bar errors and unhandled failures are written to the page's console. end stops
 * the recorder if the service has made one.
 */
#include "host/window_session.hpp"

#include "host/host_recorder_deps.hpp"
#include "host/host_services.hpp"
#include "ui/async/error_text.hpp"

#include <string>

namespace quillmark {

WindowSession::WindowSession(Application& application, MainWindow& window,
                             std::shared_ptr<TokenVault> tokens)
    : windowPort_(window),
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
        window.webView().writeConsole("Quillmark window: " + error);
      }),
      screens_(service_, titleBarActions_, page_,
               [&window](const std::string& html) { window.webView().render(html); }) {
  setUnhandledFailureHandler([&window](std::exception_ptr failure) {
    window.webView().writeConsole("Quillmark: unhandled failure: " + errorText(failure));
  });
  // Subscribed last, so no message arrives before the screens exist.
  window.webView().onMessage([this](const std::string& text) { screens_.receive(text); });
}

void WindowSession::end() {
  // recorder() may yield null, and then end does nothing.
  if (Recorder* core = service_.recorder()) core->stop();
}

}  // namespace quillmark
