#include "host/stand_in_interface.hpp"

#include "host/host_services.hpp"
#include "ui/shell/window.hpp"

#include <nlohmann/json.hpp>

namespace quillmark {

namespace {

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
      tray_(trayPort_, windowPort_, process_) {
  window_.webView().onMessage([this](const std::string& text) { onPageMessage(text); });
}

StandInInterface::~StandInInterface() {
  // The window outlives this page's interface.
  window_.webView().onMessage(nullptr);
  window_.onCloseRequested(nullptr);
}

Task<void> StandInInterface::start() {
  std::string failure;
  try {
    co_await closeToTray(windowPort_);
    co_await tray_.createTray(*this);
    window_.webView().render("Quillmark is running. Closing this window keeps it in the tray.");
    if (co_await startedMinimized(commandLine_)) co_return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) window_.webView().render("Quillmark could not start: " + failure);
  co_await revealWindow(windowPort_);
}

void StandInInterface::checkNow() { window_.webView().render("Nothing to check yet."); }

void StandInInterface::onPageMessage(const std::string& text) {
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object() || !message["action"].is_string()) return;
  std::string action = message["action"];
  if (action == "ready" && !started_) {
    started_ = true;
    start().detach();
  } else if (action == "minimize") {
    windowPort_.minimize().detach();
  } else if (action == "close") {
    windowPort_.close().detach();
  }
}

}  // namespace quillmark
