/*
 * Turns a missing file, or any failing file operation, into none.
 */
#include "ui/game/read_text_if_present.hpp"

#include <exception>

namespace quillmark {

Task<std::optional<std::string>> readTextIfPresent(FileSystemPort& fs, std::string path) {
  try {
    // Testing for existence first keeps an ordinary missing file out of the exception path. A
    // failing test is still caught below.
    if (!co_await fs.exists(path)) co_return std::nullopt;
    co_return co_await fs.readTextFile(path);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

}  // namespace quillmark
