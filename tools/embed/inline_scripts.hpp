// Finds the inline scripts of an HTML page: the exact text between the start
// and end tag of every script element without a `src` attribute, which is what
// a browser hashes for a content-security-policy hash source. Comments are
// skipped. Build-time only: it reads our own pages, not arbitrary HTML.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::embed {

std::vector<std::string> inlineScripts(std::string_view html);

// "'sha256-" + Base64 of the SHA-256 of the bytes + "'".
std::string hashSource(std::string_view script);

}  // namespace quillmark::embed
