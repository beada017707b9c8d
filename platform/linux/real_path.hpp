// Where a path really leads once every symbolic link on the way is resolved. Unlike
// realpath(3) it also answers for paths whose last parts do not exist yet (a file
// about to be written, folders about to be made): those parts are kept as they
// are, since nothing below a missing entry can be a link. A dangling link is
// followed to where it points, because writing through it would create its target.
#pragma once

#include <string>

namespace quillmark {

enum class FinalLink {
  Follow,  // the last part is resolved too (writing, making folders)
  Keep,    // the last part stays as it is (renaming or removing the entry itself)
};

// `path` must be absolute. Throws std::system_error when a part cannot be looked
// at (no permission) or when links loop.
std::string realPath(const std::string& path, FinalLink finalLink);

// Where an open folder really is now, whatever path it was opened by, as the
// system tells it (/proc/self/fd). Throws std::system_error.
std::string realPathOfOpen(int folder);

}  // namespace quillmark
