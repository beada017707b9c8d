/*
 * Checks findLocalDisagreement, which compares each record of a central directory read by
 * readCentralDirectory with the local header, or the data descriptor, that the archive holds for
 * that entry. The test builds a three-entry archive whose second entry is streamed with a signed
 * descriptor, and first confirms that the untouched directory agrees. It then applies one change
 * per case to a fresh copy of that directory. For each case it expects the index of the first
 * entry found to disagree and the part in which it disagrees.
 */
#include "ui/addon/zip_local_headers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/zip_builder.hpp"

namespace quillmark {
namespace {

using testing::ZipDescriptor;
using testing::ZipMethod;

// Records changed in ways no archive that libzip opens could give, among them
// offsets and sizes that wrap around when added.
TEST(ZipLocalHeaders, NamesTheFirstEntryThatDisagreesAndWhere) {
  const std::string archive = testing::buildZip({
      {"Quillmark/a.lua", "return 1\n", {}, ZipMethod::Deflate},
      {"Quillmark/b.lua", "return 2\n", {}, ZipMethod::Deflate,
       {.descriptor = ZipDescriptor::Signed}},
      {"Quillmark/c.lua", "return 3\n"},
  });
  const std::optional<CentralDirectory> read = readCentralDirectory(archive);
  ASSERT_TRUE(read);
  EXPECT_EQ(findLocalDisagreement(archive, *read), std::nullopt);

  // Only eight below the largest 64-bit value, so adding even a 30-byte local header to it wraps
  // past zero; the cases use it both as an offset and as a packed size.
  constexpr std::uint64_t kNearTheTop = ~std::uint64_t{0} - 8;
  struct Case {
    std::string name;
    std::function<void(CentralDirectory&)> change;
    LocalDisagreement found;
  };
  // A directory offset one byte before entry 2's header lands inside entry 1's descriptor, so
  // entry 1 is named. Offset 29 falls one byte short of entry 2's 30-byte fixed header, so entry 2
  // is named.
  const Case cases[] = {
      {"another CRC", [](CentralDirectory& d) { d.records[0].crc ^= 1; }, {0, LocalPart::Header}},
      {"an offset near the top",
       [&](CentralDirectory& d) { d.records[2].localOffset = kNearTheTop; },
       {2, LocalPart::Header}},
      {"a packed size near the top, which the streamed header leaves zero",
       [&](CentralDirectory& d) { d.records[1].packedSize = kNearTheTop; },
       {1, LocalPart::Header}},
      {"another size, which only the descriptor gives",
       [](CentralDirectory& d) { d.records[1].size += 1; }, {1, LocalPart::Descriptor}},
      {"a directory that starts inside the last local header",
       [](CentralDirectory& d) { d.offset = d.records[2].localOffset + 29; },
       {2, LocalPart::Header}},
      // The descriptor with its signature and 4-byte sizes is 16 bytes long.
      {"a directory that starts inside a descriptor",
       [](CentralDirectory& d) { d.offset = d.records[2].localOffset - 1; },
       {1, LocalPart::Descriptor}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own copy of the directory that was read, so no case's change
    // carries into the next.
    CentralDirectory directory = *read;
    c.change(directory);
    EXPECT_EQ(findLocalDisagreement(archive, directory), c.found);
  }
}

}  // namespace
}  // namespace quillmark
