/*
 * Tests the JSON conversion of the stored upload record. A full record must read back equal after
 * a trip through text. Damaged entries are dropped one by one while the rest are kept. Non-object
 * or empty input takes the defaults, only five recent entries are read, and a character needs a
 * string name.
 */
#include "ui/upload/upload_record_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillmark {
namespace {

using nlohmann::json;

const std::string kSha(64, 'a');

OwnerRecord character() {
  return {OwnerKind::Character, "Nim (Ashbury)",
          CharacterRecord{"Nim", "Ashbury", "MAGE", 60, "Frost"}};
}

TEST(UploadRecordJson, AFullRecordReadsBackAsWritten) {
  UploadRecord record;
  record.queue = {{"/g/a.lua", 2, 1000}, {"/g/b.lua", 0, 5}};
  record.uploaded = {{"/g/a.lua", kSha}};
  record.refused = {{"/g/b.lua", kSha}};
  record.count = 7;
  record.lastUploadAt = "2026-01-01T00:00:00.000Z";
  record.recent = {{character(), "2026-01-01T00:00:00.000Z", true},
                   {{OwnerKind::Account, "Account", std::nullopt}, "2025-12-31T23:00:00.000Z", false}};
  record.notPlayed = {{"/g/c.lua", {{OwnerKind::Account, "Account", std::nullopt}, "Not played", "t"}}};

  // Dumping and reparsing makes the round trip go through text, not through the same json object.
  json written = uploadRecordJson(record);
  EXPECT_EQ(uploadRecordFromJson(json::parse(written.dump())), record);
  // The owner's members sit beside the entry's own.
  EXPECT_EQ(written["recent"][0]["character"]["class"], "MAGE");
  EXPECT_EQ(written["recent"][0]["kind"], "character");
  EXPECT_EQ(written["recent"][0]["duplicate"], true);
}

// A queue item needs a path, and a repeated path keeps its first entry (attempts 3, not 0).
// Wrongly typed attempts or nextAt become 0. Non-string uploaded hashes are dropped, a non-object
// refused or notPlayed entry is ignored, a non-number count becomes 0 and a non-string
// lastUploadAt becomes nullopt.
TEST(UploadRecordJson, DamagedEntriesAreDroppedAndTheRestKept) {
  json stored = json::parse(R"({
    "queue": [
      {"path": "/g/a.lua", "attempts": 3, "nextAt": 99},
      "not an item",
      {"attempts": 1},
      {"path": "/g/b.lua", "attempts": "many", "nextAt": null},
      {"path": "/g/a.lua", "attempts": 0, "nextAt": 1}
    ],
    "uploaded": {"/g/a.lua": "abc", "/g/x.lua": 5},
    "refused": [1, 2],
    "count": "seven",
    "lastUploadAt": 12,
    "recent": [7, {"kind": "account", "label": "Account", "at": "t", "duplicate": "yes"},
               {"kind": "character", "label": "Nim", "character": "Nim"}],
    "notPlayed": {"/g/c.lua": "gone", "/g/d.lua": {"label": "Account", "message": "m", "at": "t"}}
  })");
  UploadRecord record = uploadRecordFromJson(stored);

  std::vector<UploadItem> queue{{"/g/a.lua", 3, 99}, {"/g/b.lua", 0, 0}};
  EXPECT_EQ(record.queue, queue);
  EXPECT_EQ(record.uploaded, (std::map<std::string, std::string>{{"/g/a.lua", "abc"}}));
  EXPECT_TRUE(record.refused.empty());
  EXPECT_EQ(record.count, 0);
  EXPECT_EQ(record.lastUploadAt, std::nullopt);
  ASSERT_EQ(record.recent.size(), 2u);
  // A non-boolean duplicate ("yes") reads as false, while the entry itself is kept.
  EXPECT_EQ(record.recent[0], (RecentUpload{{OwnerKind::Account, "Account", std::nullopt}, "t", false}));
  // A character given as a bare string is no record, so the owner keeps its kind and label with no
  // character.
  EXPECT_EQ(record.recent[1].owner, (OwnerRecord{OwnerKind::Character, "Nim", std::nullopt}));
  ASSERT_EQ(record.notPlayed.size(), 1u);
  EXPECT_EQ(record.notPlayed.at("/g/d.lua").message, "m");
}

TEST(UploadRecordJson, MissingFieldsAndNonObjectsTakeTheDefaults) {
  for (const json& stored : {json::object(), json("text"), json::array(), json(nullptr),
                             json::parse(R"({"queue": [{"path": "/g/a.lua"}]})")}) {
    UploadRecord record = uploadRecordFromJson(stored);
    EXPECT_TRUE(record.uploaded.empty() && record.refused.empty() && record.recent.empty() &&
                record.notPlayed.empty())
        << stored;
    EXPECT_EQ(record.count, 0) << stored;
    EXPECT_LE(record.queue.size(), 1u) << stored;
  }
  UploadRecord lacking = uploadRecordFromJson(json::parse(R"({"queue": [{"path": "/g/a.lua"}]})"));
  EXPECT_EQ(lacking.queue, (std::vector<UploadItem>{{"/g/a.lua", 0, 0}}));
}

// Seven entries are stored and the first five in array order are kept, at "0" through "4".
TEST(UploadRecordJson, OnlyTheFiveNewestRecentEntriesAreRead) {
  json recent = json::array();
  for (int i = 0; i < 7; ++i) recent.push_back({{"label", "Account"}, {"at", std::to_string(i)}});
  UploadRecord record = uploadRecordFromJson({{"recent", recent}});
  ASSERT_EQ(record.recent.size(), 5u);
  EXPECT_EQ(record.recent.front().at, "0");
  EXPECT_EQ(record.recent.back().at, "4");
}

// Without a string name, or given a non-object, there is no character. A realm given as a number
// or a level given as a string is dropped while the other facts stay.
TEST(UploadRecordJson, ACharacterNeedsItsNameAndKeepsOnlyWellTypedFacts) {
  EXPECT_EQ(characterFromJson(json::parse(R"({"realm": "Ashbury"})")), std::nullopt);
  EXPECT_EQ(characterFromJson(json("Nim")), std::nullopt);
  std::optional<CharacterRecord> read =
      characterFromJson(json::parse(R"({"name": "Nim", "realm": 3, "class": "MAGE", "level": "60"})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (CharacterRecord{"Nim", std::nullopt, "MAGE", std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace quillmark
