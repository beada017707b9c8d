// The one-time copy of the addon's data from its former file name to the
// current one: in each SavedVariables folder that holds "Fernwright.lua" and
// no "Quillmark.lua", the legacy bytes are written under the current name with
// the two root tables renamed. The legacy file is never changed.
#pragma once

#include "ui/async/task.hpp"
#include "ui/ports/file_system_port.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct MigrationOutcome {
  std::string from;     // the legacy file
  std::string to;       // the current file
  std::string outcome;  // "kept", "skipped" or "copied"

  friend bool operator==(const MigrationOutcome&, const MigrationOutcome&) = default;
};

// The legacy text with "FernwrightDB" and "FernwrightCharDB" renamed where
// they start the text or a line and are followed by optional white space and
// "="; every other byte as it was. None when nothing was renamed.
std::optional<std::string> renameLegacyRootTables(std::string_view legacy);

// Copies legacy data under the current name where needed, folder by folder as
// the finder walks them. A folder that cannot be listed counts as empty; a
// failed existence test, read or write ends the walk with that failure.
Task<std::vector<MigrationOutcome>> migrateLegacySavedData(FileSystemPort& fs,
                                                           std::string gameFolder);

}  // namespace quillmark
