// The file service's blocking operations on the real file system. Each call is
// independent and may run on any thread; failures are std::system_error whose
// message names the operation and the path ("cannot read file /x: Permission
// denied"). The access grants are checked by the caller, before any of these, and
// for the changing operations also where they act (MayChange).
//
// A changing operation opens the folder it acts in once and then works in that
// open folder by name, and looks at a link in the last place itself: whatever is
// renamed or linked into the path after the check is not followed.
#pragma once

#include "ui/ports/file_status.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::files {

// Asked right before an entry is made, replaced, moved or removed, with the path
// the operation was given for it and where the entry really is: the real path of
// the open folder it is in, and its own name. Throws to refuse; nothing has
// changed then.
using MayChange = std::function<void(const std::string& path, const std::string& realPath)>;

// False when the path (links followed) does not exist.
bool exists(const std::string& path);

// The folder's own entries (without "." and ".."), in the order the system gives.
std::vector<DirEntry> readDir(const std::string& path);

// The whole file; anything but a regular file (a FIFO, a device) is refused
// before a byte is read: "cannot read file /x: not a regular file".
std::string readFile(const std::string& path);

// The whole file decoded as UTF-8 (decodeUtf8Text).
std::string readTextFile(const std::string& path);

// Replaces the file whole with exactly these bytes: they go to a temporary file
// beside it, are flushed to disk and renamed over it, so that a crash leaves the
// old file or the new one, never a torn one (writeFileAtomicallyIn). A link in
// the last place is followed; `mayChange` is asked for the file it leads to and
// for the temporary file. A write cut short by a crash leaves its temporary file.
void writeFile(const std::string& path, std::string_view bytes, const MayChange& mayChange = {});

// Creates the folder and its missing parents; an existing folder is fine.
// `mayChange` is asked for each folder it makes.
void mkdir(const std::string& path, const MayChange& mayChange = {});

// Moves a file, a link or a whole folder; `mayChange` is asked for both places.
void rename(const std::string& from, const std::string& to, const MayChange& mayChange = {});

// Removes a file, a link (never what it points to), or a folder with
// everything below it, never going through a link on the way down.
void remove(const std::string& path, const MayChange& mayChange = {});

// stat follows links; lstat describes a link itself.
FileStatus stat(const std::string& path);
FileStatus lstat(const std::string& path);

}  // namespace quillmark::files
