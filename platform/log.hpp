// The program's log: lines on standard error, each "Quillmark: " and the text,
// for what the user or a bug report should see although nothing failed. Any
// thread.
#pragma once

#include <string_view>

namespace quillmark {

void writeToLog(std::string_view line);

}  // namespace quillmark
