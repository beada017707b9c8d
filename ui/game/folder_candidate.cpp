/*
 * Pure tests over build texts and FolderCandidate fields, used when judging and picking folders to
 * tell Forever, Classic Era and other folders apart.
 */
#include "ui/game/folder_candidate.hpp"

#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isForeverBuild(std::string_view build) {
  return build.size() >= 5 && build.starts_with("1.6") && isDigit(build[3]) && build[4] == '.';
}

bool isClassicEraBuild(std::string_view build) { return build.starts_with("1.15."); }

bool isForeverOwnFolder(const FolderCandidate& candidate) {
  return candidate.flavor == "wowf" || toLowerText(candidate.folderName) == "_forever_";
}

bool isClassicEraFolder(const FolderCandidate& candidate) {
  return candidate.flavor == "wow_classic_era" ||
         toLowerText(candidate.folderName) == "_classic_era_";
}

std::optional<Game> gameOfFolder(const FolderCandidate& candidate) {
  // Order matters: the verdict comes first, then a named project overrides name and build. So a
  // Classic Era folder whose saved data names another project gives none.
  if (candidate.verdict == Verdict::Yes || candidate.verdict == Verdict::Likely) {
    return Game::Forever;
  }
  if (candidate.project) {
    if (*candidate.project == kClassicProject) return Game::Classic;
    return std::nullopt;
  }
  // A Classic Era folder with a non-Classic build, such as "1.14.4", gives none.
  if (isClassicEraFolder(candidate) &&
      (!candidate.buildVersion || isClassicEraBuild(*candidate.buildVersion))) {
    return Game::Classic;
  }
  return std::nullopt;
}

}  // namespace quillmark
