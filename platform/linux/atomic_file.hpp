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
#include <vector>

namespace quillmark {

// Throws std::system_error naming the path; the old file is then unchanged and
// no temporary file is left behind.
void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);

// The same through the temporary file `temporaryPath`, which must lie in the
// same folder and not exist yet, for files whose temporary name is fixed.
void writeFileAtomicallyThrough(const std::string& temporaryPath, const std::string& path,
                                std::string_view bytes, mode_t mode = 0600);

// Removes what saves of `path` cut short by a crash left beside it: the regular
// files in its folder named after it and a suffix that `isTemporarySuffix`
// accepts, by default writeFileAtomically's own (".tmp-" and six letters or
// digits). A link is never followed; links, folders and every other name stay.
// Only for a file that nothing is saving, as at the program's start. Gives a
// message for each file that could not be removed.
std::vector<std::string> removeStaleTemporaries(const std::string& path);
std::vector<std::string> removeStaleTemporaries(const std::string& path,
                                                bool (*isTemporarySuffix)(std::string_view));

}  // namespace quillmark
