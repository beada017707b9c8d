// The persisted scope: the folders the user granted while the program ran (a
// folder picked in the folder dialog), each with everything below it, for every
// file operation. They are kept in one JSON file in the application data folder and
// restored at the next start. Thread-safe: the dialog adds while file services check.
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

  // Grants `folder` (a clean absolute path) and saves at once, atomically. A
  // folder granted already is not added again. Throws std::invalid_argument for
  // any other path (or one that is not UTF-8, which the file cannot hold),
  // std::system_error when the file cannot be written, and std::runtime_error
  // while a file that was not restored stays in the way; the folder is then not
  // granted.
  void add(const std::string& folder);

  std::vector<std::string> folders() const;

  // Why the saved folders could not be restored, if they could not.
  std::optional<std::string> problem() const;

 private:
  void restore();
  void setAside(const std::string& damage);

  const std::string file_;
  mutable std::mutex mutex_;
  std::vector<std::string> folders_;
  std::optional<std::string> problem_;
  bool held_ = false;  // the file holds folders that were not restored
};

}  // namespace quillmark
