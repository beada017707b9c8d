// Rewriting a file so that a crash or a full disk never leaves it half written:
// the bytes go to a temporary file beside it, are flushed to disk, and the
// temporary file is renamed over the old one. Readers see the old file or the new
// one, never a mix. The folder is created when missing. The new file has the
// permission bits `mode` exactly (the umask does not apply): private to the user
// unless asked otherwise.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quillmark {

// Throws std::system_error naming the path; the old file is then unchanged and
// no temporary file is left behind.
void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);

// The same through the temporary file `temporaryPath`, which must lie in the
// same folder and not exist yet, for files whose temporary name is fixed.
void writeFileAtomicallyThrough(const std::string& temporaryPath, const std::string& path,
                                std::string_view bytes, mode_t mode = 0600);

}  // namespace quillmark
