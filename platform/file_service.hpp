// The file service's blocking operations on the real file system. Each call is
// independent and may run on any thread; failures are std::system_error whose
// message names the operation and the path ("cannot read file /x: Permission
// denied"). The access grants are checked by the caller, before any of these.
#pragma once

#include "ui/ports/file_status.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::files {

// False when the path (links followed) does not exist.
bool exists(const std::string& path);

// The folder's own entries (without "." and ".."), in the order the system gives.
std::vector<DirEntry> readDir(const std::string& path);

std::string readFile(const std::string& path);

// The whole file decoded as UTF-8 (decodeUtf8Text).
std::string readTextFile(const std::string& path);

// Creates or truncates the file and writes exactly these bytes.
void writeFile(const std::string& path, std::string_view bytes);

// Creates the folder and its missing parents; an existing folder is fine.
void mkdir(const std::string& path);

// Moves a file or a whole folder.
void rename(const std::string& from, const std::string& to);

// Removes a file, a link (never what it points to), or a folder with
// everything below it.
void remove(const std::string& path);

// stat follows links; lstat describes a link itself.
FileStatus stat(const std::string& path);
FileStatus lstat(const std::string& path);

}  // namespace quillmark::files
