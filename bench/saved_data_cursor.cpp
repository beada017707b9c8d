/*
 * Builds the cursor for a parsed file as it stood `missing` events ago: each QuillmarkDB entry
 * except events gets a hash node, events a log node over its first n records, and the content hash
 * covers that truncated table.
 */
#include "bench/saved_data_cursor.hpp"

#include "ui/savedvars/delta_hashes.hpp"

#include <string>
#include <vector>

namespace quillmark::bench {

nlohmann::json cursorOf(const RootMap& file, std::size_t missing) {
  const SavedMap& db = findEntry(file, "QuillmarkDB")->asMap();
  nlohmann::json kids = nlohmann::json::object();
  SavedMap stored;
  for (const auto& [key, value] : db) {
    if (key != "events") {
      kids[std::string(key)] = {{"h", valueHash(value)}};
      stored.emplace_back(key, value);
      continue;
    }
    const SavedList& events = value.asList();
    // n counts the records the earlier upload held; the tail loop needs n >= kLogWindow, so the
    // list must hold at least missing + kLogWindow records.
    std::size_t n = events.size() - missing;
    std::vector<std::string> tail;
    for (std::size_t i = n - kLogWindow; i < n; ++i) tail.push_back(valueHash(events[i]));
    kids["events"] = {{"log", {{"n", n}, {"tail", tailHash(tail)}}}};
    stored.emplace_back(key, SavedList(events.begin(), events.begin() + n));
  }
  RootMap before{{"QuillmarkDB", std::move(stored)}};
  return {{"format", "delta/1"},
          {"base", "upload-41"},
          {"content", contentHash(before)},
          {"roots", {{"QuillmarkDB", {{"kids", kids}}}}}};
}

}  // namespace quillmark::bench
