// Version comparison shared by the addon and app updaters. A leading "v" or "V"
// is ignored; parts split at "." and "-" compare as numbers when both read as
// numbers, else as text in UTF-16 order; a missing part counts as "0".
// So 1.0 equals 1, V2.1 equals 2.1, 1.10 is above 1.9 and 1.0-beta above 1.0.
#pragma once

#include <string_view>

namespace quillmark {

// Below 0, 0 or above 0. Callers use only the sign.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace quillmark
