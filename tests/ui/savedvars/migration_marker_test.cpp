/*
 * Checks that a MigrationMarker survives a trip through JSON and that an empty marker writes an
 * empty object. When the stored JSON is not an object, the marker reads as empty.
 */
#include "ui/savedvars/migration_marker.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using nlohmann::json;

TEST(MigrationMarker, ReadsWhatItWritesAndDropsOnlyDamagedEntries) {
  const MigrationMarker marker{{"/wow/_forever_", "2026-01-01T10:00:00.000Z"},
                               {"c:/games/world of warcraft/_classic_era_", "2026-01-02T10:00:00.000Z"}};
  EXPECT_EQ(migrationMarkerFromJson(migrationMarkerJson(marker)), marker);
  EXPECT_EQ(migrationMarkerJson({}), json::object());

  struct Case {
    json stored;
    MigrationMarker read;
  };
  // Entries whose value is a number or null are dropped, while the entry holding text is kept.
  const Case cases[] = {
      {json::array({"/wow/_forever_"}), {}},
      {"/wow/_forever_", {}},
      {json{{"/wow/a", 5}, {"/wow/b", nullptr}, {"/wow/c", "2026-01-01T10:00:00.000Z"}},
       {{"/wow/c", "2026-01-01T10:00:00.000Z"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(migrationMarkerFromJson(c.stored), c.read) << c.stored.dump();
}

}  // namespace
}  // namespace quillmark
