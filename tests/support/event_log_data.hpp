// Saved data for upload tests: a played WoW: Forever file whose log holds
// `records` entries, so that one more entry makes a small delta.
#pragma once

#include <string>

namespace quillmark::testing {

inline std::string eventLogData(int records) {
  std::string text = "QuillmarkDB = { game = { project = 18, version = '1.15.2' }, log = {\n";
  for (int i = 0; i < records; ++i) {
    text += "  { at = " + std::to_string(1000 + i) + ", what = 'event number " + std::to_string(i) + "' },\n";
  }
  return text + "} }\n";
}

}  // namespace quillmark::testing
