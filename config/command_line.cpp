/*
 * Declares the program's single flag and matches an argument list against a declaration, setting
 * each declared flag to true or false.
 */
#include "config/command_line.hpp"

namespace quillmark {

CommandLineDeclaration commandLineDeclaration() {
  return {
      .description = "Quillmark recorder",
      .options = {{
          .name = "minimized",
          .shortName = "m",
          .description =
              "Start in the tray without showing the window (used when starting with the computer)",
      }},
  };
}

CommandLineMatches matchCommandLine(const CommandLineDeclaration& declaration,
                                    const std::vector<std::string>& arguments) {
  CommandLineMatches matches;
  // Every declared flag starts false, so the result has one key per option even when no arguments
  // are given.
  for (const CommandLineOption& option : declaration.options) matches[option.name] = false;
  for (const std::string& argument : arguments) {
    const CommandLineOption* found = nullptr;
    for (const CommandLineOption& option : declaration.options) {
      bool longForm = argument == "--" + option.name;
      // An option with an empty short name never matches, so a bare "-" is not taken as its short
      // form.
      bool shortForm = !option.shortName.empty() && argument == "-" + option.shortName;
      if (longForm || shortForm) found = &option;
    }
    // Unknown flags, values and stray words all end here; for example "-x" and "--minimized=1"
    // both throw.
    if (found == nullptr) throw CommandLineError("unexpected argument '" + argument + "'");
    matches[found->name] = true;
  }
  return matches;
}

}  // namespace quillmark
