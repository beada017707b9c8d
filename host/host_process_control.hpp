// The interface's ProcessControl onto the host's process control service.
// Ending or relaunching the program first saves the settings store, so a
// change made in the moments before is not lost with the process.
#pragma once

#include "host/host_settings_store.hpp"
#include "platform/linux/process_control_service.hpp"
#include "ui/ports/process_control.hpp"

namespace quillmark {

class HostProcessControl final : public ProcessControl {
 public:
  HostProcessControl(ProcessControlService& service, HostSettingsStore& settings)
      : service_(service), settings_(settings) {}
  Task<void> exit(int code) override {
    co_await saveSettings();
    service_.exit(code);
  }
  Task<void> relaunch() override {
    co_await saveSettings();
    service_.relaunch();
  }

 private:
  // A store that cannot be saved does not keep the program from ending.
  Task<void> saveSettings() {
    try {
      co_await settings_.flush();
    } catch (const std::exception&) {
    }
  }

  ProcessControlService& service_;
  HostSettingsStore& settings_;
};

}  // namespace quillmark
