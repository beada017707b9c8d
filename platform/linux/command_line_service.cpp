#include "platform/linux/command_line_service.hpp"

#include <stdexcept>

namespace quillmark {

void CommandLineService::initialise(Application& application) {
  try {
    matches_ = parser_(application.arguments());
  } catch (const std::exception& e) {
    refusal_ = e.what();
  }
}

CommandLineService::Matches CommandLineService::matches() const {
  if (!matches_) throw std::runtime_error(refusal_);
  return *matches_;
}

}  // namespace quillmark
