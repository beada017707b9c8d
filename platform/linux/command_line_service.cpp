/*
 * initialise matches the arguments once and keeps either the matches or the refusal text;
 * matches() returns a copy or throws that refusal again.
 */
#include "platform/linux/command_line_service.hpp"

namespace quillmark {

void CommandLineService::initialise(Application& application) {
  try {
    matches_ = matchCommandLine(application.context().services.commandLine, application.arguments());
  } catch (const CommandLineError& e) {
    refusal_ = e.what();
  }
}

CommandLineMatches CommandLineService::matches() const {
  if (!matches_) throw CommandLineError(refusal_);
  return *matches_;
}

}  // namespace quillmark
