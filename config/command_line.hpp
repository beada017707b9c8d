// The program's command line: one flag, "--minimized" (short "-m"), which starts
// the program in the tray. The autostart entry passes it; the interface reads the
// parsed flag through the command-line service.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {

struct CommandLineOption {
  std::string name;       // long form, after "--"
  std::string shortName;  // one letter, after "-"
  std::string description;
};

// Only flags: no option takes a value, and there are no sub-commands.
struct CommandLineDeclaration {
  std::string description;
  std::vector<CommandLineOption> options;
};

CommandLineDeclaration commandLineDeclaration();

// Each declared flag by name: true when it was given.
using CommandLineMatches = std::map<std::string, bool, std::less<>>;

// The arguments refused by the declaration: unknown options, values, stray words.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses `arguments` (without the program's own name) against `declaration`.
// A flag given twice is still just given. Throws CommandLineError on any argument
// that is not one of the declared flags.
CommandLineMatches matchCommandLine(const CommandLineDeclaration& declaration,
                                    const std::vector<std::string>& arguments);

}  // namespace quillmark
