// The rules an entry name of a release archive keeps: it names the same one
// file in the same place wherever it is unpacked, by any unzipper, on any system
// the game runs on (Windows among them, which drops trailing dots and blanks,
// opens streams after a colon and devices under names such as CON).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The name's segments (split at "/", empty ones dropped), read from the name's
// stored bytes and its UTF-8 flag, or a BadReleaseError "The zip holds an
// unsafe path: {name}".
std::vector<std::string> releaseEntrySegments(std::string_view name, bool utf8Flag);

// The name as a message shows it: U+FFFD for each NUL and each sequence that is
// not well-formed UTF-8.
std::string shownEntryName(std::string_view name);

// The refusal of a name: "The zip holds an unsafe path: {name}".
[[noreturn]] void refuseUnsafePath(std::string_view name);

}  // namespace quillmark
