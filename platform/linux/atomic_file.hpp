// Rewriting a file so that a crash or a full disk never leaves it half written:
// the bytes go to a temporary file beside it, are flushed to disk, and the
// temporary file is renamed over the old one. Readers see the old file or the new
// one, never a mix. The folder is created when missing. The new file has the
// permission bits `mode` exactly (the umask does not apply): private to the user
// unless asked otherwise.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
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

// The same inside the open folder `folder` (any descriptor of it, O_PATH
// included) for its entry `name`: the temporary file is made there and renamed
// over `name` there, whatever the folder's path leads to meanwhile; the folder
// must exist. `mayMake` is called with the temporary file's name right before
// it is made, and throws to refuse (nothing is made then). Without `mode`, the
// new file has the permission bits of any new file (0666 less the umask).
// Failures are std::system_error with the message `failure` and the reason.
void writeFileAtomicallyIn(int folder, const std::string& name, std::string_view bytes,
                           std::optional<mode_t> mode,
                           const std::function<void(const std::string& temporaryName)>& mayMake,
                           const std::string& failure);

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
