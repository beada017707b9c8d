// Matching URLs against the URL entries of the HTTP and opener grants. A pattern
// is an absolute URL whose path may hold `*`, any run of characters ("/" included).
//
// A URL matches when it has the pattern's origin (scheme, host and port, compared
// as origins), its path matches the pattern's path, and nothing in it could be
// read two ways: no user name before the host, no backslash (which browsers read
// as "/"), and no "." or ".." path segment, plain or percent-encoded (which would
// climb out of the granted path once resolved). Query and fragment are free.
#pragma once

#include <string_view>

namespace quillmark {

bool matchUrlPattern(std::string_view pattern, std::string_view url);

}  // namespace quillmark
