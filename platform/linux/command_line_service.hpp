// CommandLineService: the process's arguments matched against the program's
// declared options, once, when the application is built. A command line the
// parser refuses is no failure of the start: matches() then throws that
// refusal each time it is asked.
#pragma once

#include "platform/linux/application.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

class CommandLineService final : public HostService {
 public:
  using Matches = std::map<std::string, bool, std::less<>>;
  using Parser = std::function<Matches(const std::vector<std::string>& arguments)>;

  explicit CommandLineService(Parser parser) : parser_(std::move(parser)) {}

  void initialise(Application& application) override;

  // The flags by name; throws the parser's refusal.
  Matches matches() const;

 private:
  Parser parser_;
  std::optional<Matches> matches_;
  std::string refusal_;
};

}  // namespace quillmark
