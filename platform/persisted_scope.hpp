// The persisted scope: the folders the user granted while the program ran (a
// folder picked in the folder dialog), each with everything below it, for every
// file operation. Each is kept with where it really was when it was granted, links
// resolved: a link put in its place later leads nowhere granted. They are kept in
// one JSON file in the application data folder and restored at the next start.
// Thread-safe: the dialog adds while file services check.
#pragma once

#include "platform/mutex.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quillmark {

class PersistedScope {
 public:
  // The file in the application data folder of the program `identifier`.
  static std::string defaultFile(std::string_view identifier);

  // Restores the folders from `file` when it exists. A file that was read and
  // is damaged (it does not parse, or is far larger than any this writes) is
  // moved aside to "<file>.damaged", or "<file>.damaged-2" and so on when an
  // earlier copy holds that name, and the scope starts empty. A file that
  // cannot be read stays where it is, and so does a damaged one that cannot be
  // moved; the scope then starts empty and grants nothing new, since saving
  // would write over the folders in it. Each of these says why in problem() and
  // in the log.
  explicit PersistedScope(std::string file);
  PersistedScope(const PersistedScope&) = delete;
  PersistedScope& operator=(const PersistedScope&) = delete;

  // Grants `folder` (a clean absolute path) where it really is now, and saves at
  // once, atomically. A folder granted already, at the same real place, is not
  // added again. Throws std::invalid_argument for any other path (or one that is
  // not UTF-8, which the file cannot hold), std::system_error when the folder
  // cannot be looked at or the file cannot be written, and std::runtime_error
  // while a file that was not restored stays in the way; the folder is then not
  // granted.
  void add(const std::string& folder);

  // The folders as they were granted, and where each really was then.
  std::vector<std::string> folders() const;
  std::vector<std::string> realFolders() const;

  // Why the saved folders could not be restored, if they could not.
  std::optional<std::string> problem() const;

 private:
  // Run by the constructor, before the scope is shared.
  void restore() REQUIRES(mutex_);
  void setAside(const std::string& damage) REQUIRES(mutex_);

  struct Granted {
    std::string folder;
    std::string real;
    friend bool operator==(const Granted&, const Granted&) = default;
  };

  static std::vector<Granted> parseFolders(const std::string& text);

  const std::string file_;
  mutable Mutex mutex_;
  std::vector<Granted> folders_ GUARDED_BY(mutex_);
  std::optional<std::string> problem_ GUARDED_BY(mutex_);
  bool held_ GUARDED_BY(mutex_) = false;  // the file holds folders that were not restored
};

}  // namespace quillmark
