// The one wildcard of the grants: `*` stands for any run of characters, the empty
// run included; every other character stands for itself. Window labels, path
// parts and URL paths are matched with it.
#pragma once

#include <string_view>

namespace quillmark {

bool matchWildcard(std::string_view pattern, std::string_view text);

}  // namespace quillmark
