// The content security policy as the window serves it: the configured policy
// with the hash sources of the page's scripts added to its script directive.
// A policy without `script-src` gets one made of the `default-src` sources and
// the hashes, since the hashes would otherwise sit in no directive that governs
// scripts. No other directive changes: in particular `style-src` keeps its
// 'unsafe-inline', which a hash in that directive would switch off.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillmark {

std::string withScriptHashes(std::string_view policy, std::span<const std::string_view> hashes);

}  // namespace quillmark
