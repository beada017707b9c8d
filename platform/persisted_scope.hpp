// The persisted scope: the folders the user granted while the program ran (a
// folder picked in the folder dialog), each with everything below it, for every
// file operation. Each is kept with where it really was when it was granted, links
// resolved: a link put in its place later leads nowhere granted. They are kept in
// one JSON file in the application data folder and restored at the next start.
// Thread-safe: the dialog adds while file services check.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

class PersistedScope {
 public:
  // The file in the application data folder of the program `identifier`.
  static std::string defaultFile(std::string_view identifier);

  // Restores the folders from `file` when it exists. A damaged file is moved
  // aside to "<file>.damaged", so that nothing is lost, and the scope starts
  // empty; problem() then says why.
  explicit PersistedScope(std::string file);
  PersistedScope(const PersistedScope&) = delete;
  PersistedScope& operator=(const PersistedScope&) = delete;

  // Grants `folder` (a clean absolute path) where it really is now, and saves at
  // once, atomically. A folder granted already, at the same real place, is not
  // added again. Throws std::invalid_argument for any other path (or one that is
  // not UTF-8, which the file cannot hold) and std::system_error when the folder
  // cannot be looked at or the file cannot be written; the folder is then not
  // granted.
  void add(const std::string& folder);

  // The folders as they were granted, and where each really was then.
  std::vector<std::string> folders() const;
  std::vector<std::string> realFolders() const;

  // Why the saved folders could not be restored, if they could not.
  std::optional<std::string> problem() const;

 private:
  void restore();

  struct Granted {
    std::string folder;
    std::string real;
    friend bool operator==(const Granted&, const Granted&) = default;
  };

  static std::vector<Granted> parseFolders(const std::string& text);

  const std::string file_;
  mutable std::mutex mutex_;
  std::vector<Granted> folders_;
  std::optional<std::string> problem_;
};

}  // namespace quillmark
