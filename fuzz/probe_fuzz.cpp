// Feeds arbitrary bytes to the saved-data probe. It must never crash, read out
// of bounds or fail other than with a bad number at a place inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/savedvars/probe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    quillmark::probeSavedData(text);
  } catch (const quillmark::BadNumberError& error) {
    if (error.position() > size) std::abort();
  }
  return 0;
}
