// The configuration the shell is built from, until the program's configuration
// record replaces it: the identifier, the window "main", the content security
// policy and the matching of the one command-line flag.
#pragma once

#include "platform/linux/application.hpp"
#include "platform/linux/command_line_service.hpp"

namespace quillmark {

ShellSettings standInShellSettings(const EmbeddedTable& files);

// "--minimized" and "-m" set the flag `minimized`; anything else is refused.
CommandLineService::Matches matchStandInCommandLine(const std::vector<std::string>& arguments);

}  // namespace quillmark
