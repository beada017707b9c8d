/*
 * Writes the delta document by hand in its fixed member order. JsonTextWriter writes the texts, so
 * their escapes match the canonical form, and the cursor's base is written through nlohmann's dump
 * as given.
 */
#include "ui/savedvars/delta.hpp"

#include <stdexcept>

namespace quillmark {

DeltaResult buildDelta(const RootMap& file, const nlohmann::json& cursor, std::string_view kind) {
  const nlohmann::json& base = requiredMember(cursor, "base");
  const nlohmann::json& baseContent = requiredMember(cursor, "content");
  if (!baseContent.is_string()) throw std::runtime_error("the cursor's content is not a text");
  const std::string content = contentHash(file);

  std::string out;
  JsonTextWriter json(out);
  out += R"({"format":"quillmark-delta","version":1,"kind":)";
  json.text(kind);
  out += R"(,"base":)";
  out += base.dump();
  out += R"(,"baseContent":)";
  json.text(baseContent.get_ref<const std::string&>());
  out += R"(,"content":)";
  json.text(content);
  out += R"(,"roots":{)";

  // When the hashes match, roots stays an empty map, the cursor's roots are never read, and no
  // entry operations or delRoots are written.
  const bool unchanged = content == baseContent.get_ref<const std::string&>();
  std::vector<std::string_view> gone;
  if (!unchanged) {
    const nlohmann::json& roots = requiredMember(cursor, "roots");
    if (!roots.is_object()) throw std::runtime_error("the cursor's roots are not a map");
    gone = appendEntryOperations(out, file, roots);
  }
  out += '}';
  // delRoots is written only when at least one root was removed.
  if (!gone.empty()) {
    out += R"(,"delRoots":)";
    json.texts(gone);
  }
  out += '}';
  return {std::move(out), unchanged};
}

}  // namespace quillmark
