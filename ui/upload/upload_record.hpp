// What the upload queue keeps about the saved-data files: the record persisted
// under the settings key "uploads", the entries built on an owner record, and
// the upload status it publishes. Plain data; upload_record_json.hpp converts
// the persisted parts to and from JSON.
#pragma once

#include "ui/savedvars/owner.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmark {

inline constexpr std::size_t kRecentUploadsKept = 5;

struct UploadItem {
  std::string path;
  int attempts = 0;        // failed tries since the path was last queued
  std::int64_t nextAt = 0;  // earliest next try, ms since the epoch
  friend bool operator==(const UploadItem&, const UploadItem&) = default;
};

struct RecentUpload {
  OwnerRecord owner;
  std::string at;
  bool duplicate = false;  // the service had the content, or no request was needed
  friend bool operator==(const RecentUpload&, const RecentUpload&) = default;
};

struct NotPlayedEntry {
  OwnerRecord owner;
  std::string message;
  std::string at;
  friend bool operator==(const NotPlayedEntry&, const NotPlayedEntry&) = default;
};

struct UploadProblem {
  OwnerRecord owner;  // only the label "Saved variables" when the path has no owner
  std::string message;
  std::string at;
  bool retrying = false;
  friend bool operator==(const UploadProblem&, const UploadProblem&) = default;
};

// Paths are compared as exact texts.
struct UploadRecord {
  std::vector<UploadItem> queue;  // in the order first queued, one item per path
  std::map<std::string, std::string> uploaded;  // path -> digest last accepted
  std::map<std::string, std::string> refused;   // path -> digest not to send again
  std::int64_t count = 0;
  std::optional<std::string> lastUploadAt;
  std::vector<RecentUpload> recent;  // newest first
  std::map<std::string, NotPlayedEntry> notPlayed;
  friend bool operator==(const UploadRecord&, const UploadRecord&) = default;
};

struct UploadStatus {
  std::int64_t queued = 0;
  bool busy = false;
  std::int64_t count = 0;
  std::optional<std::string> lastUploadAt;
  std::vector<RecentUpload> recent;
  std::vector<UploadProblem> problems;
  std::vector<NotPlayedEntry> notPlayed;
  friend bool operator==(const UploadStatus&, const UploadStatus&) = default;
};

}  // namespace quillmark
