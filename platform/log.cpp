#include "platform/log.hpp"

#include <cstdio>
#include <string>

namespace quillmark {

void writeToLog(std::string_view line) {
  // One write, so that lines from several threads do not mix.
  std::string text = "Quillmark: " + std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace quillmark
