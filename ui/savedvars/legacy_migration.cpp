/*
 * Copies legacy saved data under the current file name with its root table names rewritten.
 * renameLegacyRootTables scans the text once and tries kRenames only at line starts.
 * migrateLegacySavedData applies it in each SavedVariables folder that holds the legacy file and
 * records one outcome for that folder.
 */
#include "ui/savedvars/legacy_migration.hpp"

#include "ui/savedvars/saved_data_files.hpp"
#include "ui/text/paths.hpp"

namespace quillmark {

namespace {

struct Rename {
  std::string_view from;
  std::string_view to;
};
constexpr Rename kRenames[] = {{"FernwrightDB", "QuillmarkDB"},
                               {"FernwrightCharDB", "QuillmarkCharDB"}};

// Newlines count as space here, so a name followed by a line break and then "=" is still renamed.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The rename that applies at `pos` (a line start), if any.
const Rename* renameAt(std::string_view text, std::size_t pos) {
  for (const auto& rename : kRenames) {
    // substr clamps at the text's end, so a short remainder simply compares unequal.
    if (text.substr(pos, rename.from.size()) != rename.from) continue;
    std::size_t next = pos + rename.from.size();
    while (next < text.size() && isSpace(text[next])) ++next;
    if (next < text.size() && text[next] == '=') return &rename;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> renameLegacyRootTables(std::string_view legacy) {
  std::string out;
  out.reserve(legacy.size());
  bool renamed = false;
  std::size_t pos = 0;
  while (pos < legacy.size()) {
    // Either a "\n" or a "\r" before the position starts a line, so both CRLF and bare CR endings
    // work.
    bool lineStart = pos == 0 || legacy[pos - 1] == '\n' || legacy[pos - 1] == '\r';
    if (lineStart) {
      if (const Rename* rename = renameAt(legacy, pos)) {
        out += rename->to;
        // Only the name is replaced; the following spaces and "=" are copied unchanged by later
        // iterations.
        pos += rename->from.size();
        renamed = true;
        continue;
      }
    }
    out += legacy[pos++];
  }
  // Text with nothing to rename gives none; the migration reports that as skipped and writes
  // nothing.
  if (!renamed) return std::nullopt;
  return out;
}

Task<std::vector<MigrationOutcome>> migrateLegacySavedData(FileSystemPort& fs,
                                                           std::string gameFolder) {
  std::vector<MigrationOutcome> outcomes;
  for (const auto& folder : co_await savedVariablesFolders(fs, gameFolder)) {
    std::string from = joinPath(folder, kLegacySavedDataFileName);
    std::string to = joinPath(folder, kSavedDataFileName);
    if (!co_await fs.exists(from)) continue;
    // An existing current file is never overwritten by legacy data.
    if (co_await fs.exists(to)) {
      outcomes.push_back({from, to, "kept"});
      continue;
    }
    auto renamed = renameLegacyRootTables(co_await fs.readFile(from));
    if (!renamed) {
      outcomes.push_back({from, to, "skipped"});
      continue;
    }
    // The game may have written the current file while we read.
    if (co_await fs.exists(to)) {
      outcomes.push_back({from, to, "kept"});
      continue;
    }
    co_await fs.writeFile(to, std::move(*renamed));
    outcomes.push_back({from, to, "copied"});
  }
  co_return outcomes;
}

}  // namespace quillmark
