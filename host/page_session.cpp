#include "host/page_session.hpp"

#include "host/host_recorder_deps.hpp"
#include "host/host_services.hpp"
#include "ui/core/errors.hpp"
#include "ui/shell/tray_tooltip.hpp"

#include <nlohmann/json.hpp>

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
                            windowPort_, tray_, commandLine_, folders_, page_}) {
  setUnhandledFailureHandler([&window](std::exception_ptr failure) {
    window.webView().writeConsole("Quillmark: unhandled failure: " + errorText(failure));
  });
  window_.webView().onMessage([this](const std::string& text) { onPageMessage(text); });
  status_.push_back(service_.ready().subscribe([this](bool) { showStatus(); }));
  status_.push_back(service_.startError().subscribe([this](const auto&) { showStatus(); }));
  status_.push_back(service_.account().subscribe([this](const AccountState&) { showStatus(); }));
  status_.push_back(service_.uploads().subscribe([this](const UploadStatus&) { showStatus(); }));
}

void PageSession::retire() {
  status_.clear();
  window_.webView().onMessage(nullptr);
  window_.onCloseRequested(nullptr);
  setUnhandledFailureHandler({});
  if (Recorder* core = service_.recorder()) core->stop();
  tray_.removeTray().detach();
}

// The one place the root screen will take over: until then a line of text.
void PageSession::showStatus() {
  std::string line;
  if (const auto& failure = service_.startError().value()) {
    line = "Quillmark could not start: " + *failure;
  } else if (!service_.ready().value()) {
    line = "Starting\u2026";
  } else {
    line = trayTooltip(service_.account().value(), service_.uploads().value());
  }
  window_.webView().render(line);
}

void PageSession::onPageMessage(const std::string& text) {
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object() || !message["action"].is_string()) return;
  std::string action = message["action"];
  if (action == "ready" && !started_) {
    started_ = true;
    service_.init().detach();
  } else if (action == "online") {
    page_.online();
  } else if (action == "visible") {
    page_.visible();
  } else if (action == "minimize") {
    windowPort_.minimize().detach();
  } else if (action == "close") {
    windowPort_.close().detach();
  }
}

}  // namespace quillmark
