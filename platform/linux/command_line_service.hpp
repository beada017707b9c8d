// CommandLineService: the process's arguments matched against the program's
// declared options, once, when the application is built. A command line the
// declaration refuses is no failure of the start: matches() then throws that
// refusal each time it is asked.
#pragma once

#include "config/command_line.hpp"
#include "platform/linux/application.hpp"

#include <optional>
#include <string>

namespace quillmark {

class CommandLineService final : public ShellService {
 public:
  void initialise(Application& application) override;

  // The flags by name; throws the refusal.
  CommandLineMatches matches() const;

 private:
  std::optional<CommandLineMatches> matches_;
  std::string refusal_;
};

}  // namespace quillmark
