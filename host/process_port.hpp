// The interface's ProcessControl and CommandLinePort onto the host services.
#pragma once

#include "platform/linux/command_line_service.hpp"
#include "platform/linux/process_control_service.hpp"
#include "ui/shell/command_line_port.hpp"
#include "ui/shell/process_control.hpp"

namespace quillmark {

// Passes exit and relaunch straight to the service, without first saving the settings store as
// HostProcessControl does.
class ProcessPort final : public ProcessControl {
 public:
  // The service is borrowed and must outlive the port.
  explicit ProcessPort(ProcessControlService& service) : service_(service) {}
  Task<void> exit(int code) override {
    service_.exit(code);
    co_return;
  }
  Task<void> relaunch() override {
    service_.relaunch();
    co_return;
  }

 private:
  ProcessControlService& service_;
};

class CommandLineServicePort final : public CommandLinePort {
 public:
  explicit CommandLineServicePort(const CommandLineService& service) : service_(service) {}
  // Answers with the service's matches at once; the task finishes without suspending.
  Task<CommandLineMatches> matches() override { co_return service_.matches(); }

 private:
  const CommandLineService& service_;
};

}  // namespace quillmark
