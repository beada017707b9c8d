// The delta format "delta/1": from a saved-data file's root map and the cursor
// in which the recordings service describes what it holds, the document that
// tells the service how to turn its stored state into the file's content. Pure
// and synchronous; the document is compact UTF-8 JSON with its members in the
// order format, version, kind, base, baseContent, content, roots, delRoots.
#pragma once

#include "ui/savedvars/canonical_json.hpp"
#include "ui/savedvars/delta_diff.hpp"
#include "ui/savedvars/delta_hashes.hpp"
#include "ui/savedvars/saved_value.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quillmark {

// The format tag of a cursor and of a delta upload.
inline constexpr std::string_view kDeltaFormat = "delta/1";

struct DeltaResult {
  std::string text;  // the document
  bool unchanged;    // the file's content equals the service's: send nothing
};

// `kind` is the upload kind ("account" or "character"). Throws std::runtime_error
// when the cursor lacks what has to be read: its `base` and `content`, its `roots`
// when the content differs, and what diffNode reads.
DeltaResult buildDelta(const RootMap& file, const nlohmann::json& cursor, std::string_view kind);

}  // namespace quillmark
