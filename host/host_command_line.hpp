// The interface's ParsedCommandLine onto the host's command-line service.
#pragma once

#include "platform/linux/command_line_service.hpp"
#include "ui/ports/parsed_command_line.hpp"

namespace quillmark {

class HostCommandLine final : public ParsedCommandLine {
 public:
  explicit HostCommandLine(const CommandLineService& service) : service_(service) {}
  Task<CommandLineMatches> matches() override { co_return service_.matches(); }

 private:
  const CommandLineService& service_;
};

}  // namespace quillmark
