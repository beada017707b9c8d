/*
 * Builds an archive in two passes: libzip writes the entries into a memory buffer with fixed times
 * and levels, then, only when some entry asks for a streaming or Zip64 layout, laidOut rewrites
 * each local header and central record byte by byte, and withZip64End may add the Zip64 end
 * records. The with... editors share one parser, headersOf, which walks the central directory from
 * the offset in the classic end record and follows a Zip64 extra field wherever a field reads
 * 0xFFFFFFFF. Every failure throws std::runtime_error.
 */
#include "tests/support/zip_builder.hpp"

#include <zip.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>

namespace quillmark::testing {

namespace {

using namespace std::string_literals;

// 2026-01-01T00:00:00Z: any fixed time serves.
constexpr time_t kEntryTime = 1767225600;

// Takes the message before zip_error_fini releases the error, then throws.
[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
  std::string message = what + ": " + zip_error_strerror(error);
  zip_error_fini(error);
  throw std::runtime_error(message);
}

// Reads the error text before zip_discard frees the archive unwritten, so the message outlives it.
[[noreturn]] void fail(const std::string& what, zip_t* archive) {
  std::string message = what + ": " + zip_strerror(archive);
  zip_discard(archive);
  throw std::runtime_error(message);
}

zip_int32_t methodOf(ZipMethod method) {
  switch (method) {
    case ZipMethod::Deflate: return ZIP_CM_DEFLATE;
    case ZipMethod::Bzip2: return ZIP_CM_BZIP2;
    case ZipMethod::Store: break;
  }
  return ZIP_CM_STORE;
}

void addEntry(zip_t* archive, const ZipEntry& entry) {
  zip_int64_t index = -1;
  if (entry.name.ends_with('/')) {
    index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
  } else {
    // The buffer source does not free its data (last argument 0), so entry.data must stay alive
    // until zip_close reads it.
    zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    if (data == nullptr) fail("cannot add " + entry.name, archive);
    index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    // A source that failed to be added still belongs to the caller, so it is freed here before
    // failing.
    if (index < 0) zip_source_free(data);
  }
  if (index < 0) fail("cannot add " + entry.name, archive);
  auto at = static_cast<zip_uint64_t>(index);
  // Level 9 for deflate and bzip2, 0 for stored; with the fixed mtime this gives the same bytes
  // for the same entries.
  if (zip_set_file_compression(archive, at, methodOf(entry.method),
                               entry.method == ZipMethod::Store ? 0 : 9) != 0 ||
      zip_file_set_mtime(archive, at, kEntryTime, 0) != 0) {
    fail("cannot add " + entry.name, archive);
  }
  if (entry.mode &&
      zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, *entry.mode << 16) != 0) {
    fail("cannot add " + entry.name, archive);
  }
}

std::string contentOf(zip_source_t* source) {
  if (zip_source_open(source) != 0) throw std::runtime_error("cannot read the written zip");
  // The source is closed again when `opened` leaves scope, on a throw too.
  std::unique_ptr<zip_source_t, int (*)(zip_source_t*)> opened(source, zip_source_close);
  // The size comes from seeking to the end; reading then starts again from 0, and a short read
  // throws.
  zip_source_seek(source, 0, SEEK_END);
  zip_int64_t size = zip_source_tell(source);
  zip_source_seek(source, 0, SEEK_SET);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (zip_source_read(source, bytes.data(), bytes.size()) != size) {
    throw std::runtime_error("cannot read the written zip");
  }
  return bytes;
}

// The archive's closing records, each this long: the Zip64 end record (without
// extensible data), its locator and the end record (the archives built here have
// no comment).
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kEndSize = 22;

// Where one entry's headers start.
struct EntryHeaders {
  std::size_t central;
  std::size_t local;
};

constexpr std::uint32_t kZip64Marker = 0xffffffff;

// Reads `width` bytes little-endian, highest byte first into the sum: bytes 0x34 0x12 with width 2
// give 0x1234. Throws instead of reading past the end.
std::uint64_t readLittle(const std::string& bytes, std::size_t at, int width) {
  if (at + width > bytes.size()) throw std::runtime_error("a header runs past the archive");
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

void writeLittle(std::string& bytes, std::size_t at, int width, std::uint64_t value) {
  // Writes the low `width` bytes, lowest first, and drops the rest: 0x12345 in 2 bytes becomes
  // 0x45 0x23.
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

std::string little(int width, std::uint64_t value) {
  std::string bytes(static_cast<std::size_t>(width), '\0');
  writeLittle(bytes, 0, width, value);
  return bytes;
}

// A Zip64 extended information extra field holding `values`.
std::string zip64Extra(std::initializer_list<std::uint64_t> values) {
  // Header ID 1 marks Zip64 extended information; its data size counts 8 bytes per value, so three
  // values make a 28-byte field.
  std::string extra = little(2, 1) + little(2, 8 * values.size());
  for (std::uint64_t value : values) extra += little(8, value);
  return extra;
}

// Where the 8-byte value `slot` of the Zip64 extra field lies among the extra
// fields from `at` on, `length` bytes long.
std::size_t zip64Slot(const std::string& archive, std::size_t at, std::size_t length,
                      std::size_t slot) {
  // Walks the fields as ID, 2-byte size, data; an ID-1 field too short for the slot is skipped
  // like any other, and running out throws.
  for (std::size_t end = at + length; at + 4 <= end;) {
    const std::size_t size = readLittle(archive, at + 2, 2);
    if (readLittle(archive, at, 2) == 1 && 8 * (slot + 1) <= size) return at + 4 + 8 * slot;
    at += 4 + size;
  }
  throw std::runtime_error("the header has no such Zip64 value");
}

std::size_t centralRecordSize(const std::string& archive, std::size_t at) {
  // 46 fixed bytes plus the name, extra field and comment lengths stored at 28, 30 and 32.
  return 46 + readLittle(archive, at + 28, 2) + readLittle(archive, at + 30, 2) +
         readLittle(archive, at + 32, 2);
}

// The Zip64 slot of the central record's field at `offset` (sizes, then the
// local header's offset, each there only when its own field reads 0xFFFFFFFF).
std::size_t centralZip64Slot(const std::string& archive, std::size_t at, std::size_t offset) {
  std::size_t slot = 0;
  // Zip64 values come as size, packed size, local offset, and only those whose 32-bit field reads
  // the marker are present, so the slot counts the marked fields before `offset`: with both sizes
  // marked, the offset is slot 2.
  for (std::size_t field : {std::size_t{24}, std::size_t{20}, std::size_t{42}}) {
    if (field == offset) break;
    if (readLittle(archive, at + field, 4) == kZip64Marker) ++slot;
  }
  return zip64Slot(archive, at + 46 + readLittle(archive, at + 28, 2),
                   readLittle(archive, at + 30, 2), slot);
}

EntryHeaders headersOf(const std::string& archive, std::size_t index) {
  if (archive.size() < kEndSize) throw std::runtime_error("no end record");
  // Takes the last 22 bytes as the end record, which holds only when the archive has no comment.
  const std::size_t end = archive.size() - kEndSize;
  if (archive.compare(end, 4, "PK\x05\x06") != 0) throw std::runtime_error("no end record");
  if (index >= readLittle(archive, end + 10, 2)) throw std::runtime_error("no such entry");
  std::size_t at = readLittle(archive, end + 16, 4);
  // Steps record by record, since each record's length depends on its name, extra field and
  // comment.
  for (std::size_t i = 0; i < index; ++i) at += centralRecordSize(archive, at);
  std::size_t local = readLittle(archive, at + 42, 4);
  if (local == kZip64Marker) local = readLittle(archive, centralZip64Slot(archive, at, 42), 8);
  return {at, local};
}

// libzip's archive written again with each entry laid out as it asks.
std::string laidOut(const std::string& plain, const std::vector<ZipEntry>& entries) {
  constexpr std::uint64_t kDescriptorFlag = 1u << 3;
  constexpr std::uint64_t kZip64Version = 45;
  std::string locals;
  std::string centrals;
  // Pairs entries[i] with the i-th central record, relying on libzip writing entries in the order
  // they were added.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipLayout& layout = entries[i].layout;
    const EntryHeaders headers = headersOf(plain, i);
    const std::size_t nameLength = readLittle(plain, headers.central + 28, 2);
    const std::size_t centralExtra = 46 + nameLength + readLittle(plain, headers.central + 30, 2);
    const std::uint64_t crc = readLittle(plain, headers.central + 16, 4);
    const std::uint64_t packed = readLittle(plain, headers.central + 20, 4);
    const std::uint64_t size = readLittle(plain, headers.central + 24, 4);
    // The local header has its own extra length at 28, which can differ from the central one.
    const std::size_t localSize = 30 + nameLength + readLittle(plain, headers.local + 28, 2);
    std::string local = plain.substr(headers.local, localSize);
    std::string central = plain.substr(headers.central, centralRecordSize(plain, headers.central));
    // The entry's offset in the rebuilt stream, since headers before it may have grown.
    const std::uint64_t offset = locals.size();

    std::string descriptor;
    if (layout.descriptor != ZipDescriptor::None) {
      // Bit 3 goes into both headers; the local CRC and packed size are zeroed, and the size too
      // unless localSize keeps it.
      writeLittle(local, 6, 2, readLittle(local, 6, 2) | kDescriptorFlag);
      writeLittle(central, 8, 2, readLittle(central, 8, 2) | kDescriptorFlag);
      writeLittle(local, 14, 4, 0);
      writeLittle(local, 18, 4, 0);
      if (!layout.localSize) writeLittle(local, 22, 4, 0);
      // Descriptor sizes take 8 bytes with a Zip64 local header, else 4; Missing keeps the flag
      // and zero fields but writes no descriptor bytes.
      const int width = layout.zip64Local ? 8 : 4;
      if (layout.descriptor == ZipDescriptor::Signed) descriptor = "PK\x07\x08";
      if (layout.descriptor != ZipDescriptor::Missing) {
        descriptor += little(4, crc) + little(width, packed) + little(width, size);
      }
    }
    if (layout.zip64Local) {
      writeLittle(local, 4, 2, kZip64Version);
      // Moves what the local size fields now hold (zeros where a descriptor cleared them) into a
      // new extra field, size first, then marks both; appending works because the local header
      // ends with its extra field, and its length at 28 is updated.
      local += zip64Extra({readLittle(local, 22, 4), readLittle(local, 18, 4)});
      writeLittle(local, 18, 4, kZip64Marker);
      writeLittle(local, 22, 4, kZip64Marker);
      writeLittle(local, 28, 2, local.size() - 30 - nameLength);
    }
    if (layout.zip64Central) {
      // Size, packed size and the new offset go into an extra field inserted after the name and
      // existing extra field, ahead of any comment; the version needed is at 6 in the central
      // record.
      const std::string extra = zip64Extra({size, packed, offset});
      writeLittle(central, 6, 2, kZip64Version);
      writeLittle(central, 20, 4, kZip64Marker);
      writeLittle(central, 24, 4, kZip64Marker);
      writeLittle(central, 42, 4, kZip64Marker);
      writeLittle(central, 30, 2, readLittle(central, 30, 2) + extra.size());
      central.insert(centralExtra, extra);
    } else {
      // Without Zip64 the new offset replaces libzip's in the 4-byte field.
      writeLittle(central, 42, 4, offset);
    }
    // The data is copied unchanged: `packed` bytes right after the old local header, then any
    // descriptor.
    locals += local + plain.substr(headers.local + localSize, packed) + descriptor;
    centrals += central;
  }
  // The end record keeps its entry counts; only the directory's size and offset change, since
  // headers may have grown.
  std::string end = plain.substr(plain.size() - kEndSize);
  writeLittle(end, 12, 4, centrals.size());
  writeLittle(end, 16, 4, locals.size());
  return locals + centrals + end;
}

// The archive closed with the Zip64 end record and its locator, and with an end
// record that defers every count, size and offset to them.
std::string withZip64End(const std::string& archive) {
  constexpr std::uint64_t kZip64Version = 45;
  const std::size_t endAt = archive.size() - kEndSize;
  // Count, directory size and offset are read from the classic end record and written again as
  // 8-byte values; the record's size field holds 56 - 12 = 44, its length after the signature and
  // that field.
  const std::uint64_t count = readLittle(archive, endAt + 10, 2);
  const std::uint64_t size = readLittle(archive, endAt + 12, 4);
  const std::uint64_t offset = readLittle(archive, endAt + 16, 4);
  // Made by and needed: 4.5; this disk and the directory's disk: 0.
  const std::string record = "PK\x06\x06"s + little(8, kZip64EndSize - 12) +
                             little(2, kZip64Version) + little(2, kZip64Version) + little(4, 0) +
                             little(4, 0) + little(8, count) + little(8, count) + little(8, size) +
                             little(8, offset);
  // The record's disk, its offset and the number of disks.
  const std::string locator = "PK\x06\x07"s + little(4, 0) + little(8, endAt) + little(4, 1);
  // The locator points at endAt, where the Zip64 end record starts once inserted before the old
  // end record.
  std::string end = archive.substr(endAt);
  // Both entry counts become 0xFFFF and the size and offset 0xFFFFFFFF, so a reader must take them
  // from the Zip64 record.
  writeLittle(end, 8, 2, 0xffff);
  writeLittle(end, 10, 2, 0xffff);
  writeLittle(end, 12, 4, kZip64Marker);
  writeLittle(end, 16, 4, kZip64Marker);
  return archive.substr(0, endAt) + record + locator + end;
}

}  // namespace

std::string buildZip(const std::vector<ZipEntry>& entries, ZipEnd end) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (source == nullptr) fail("cannot make a zip buffer", &error);
  // A source no archive has taken is freed here before throwing.
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    fail("cannot start a zip", &error);
  }
  zip_error_fini(&error);
  // The archive lets go of the source when it closes; keep it to read the bytes.
  zip_source_keep(source);
  // Drops the extra reference on every exit, including a throw from addEntry or contentOf.
  std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> kept(source, zip_source_free);
  // The entries' sources point into `entries`, which live until the archive is written.
  for (const ZipEntry& entry : entries) addEntry(archive, entry);
  // A failed close leaves the archive open, and fail() discards it.
  if (zip_close(archive) != 0) fail("cannot write the zip", archive);
  std::string bytes = contentOf(source);
  // Rewriting is skipped when every entry keeps libzip's layout, so such archives are libzip's
  // bytes as written.
  const bool plain = std::ranges::all_of(entries, [](const ZipEntry& entry) {
    const ZipLayout& layout = entry.layout;
    return layout.descriptor == ZipDescriptor::None && !layout.zip64Local && !layout.zip64Central;
  });
  if (!plain) bytes = laidOut(bytes, entries);
  return end == ZipEnd::Zip64 ? withZip64End(bytes) : bytes;
}

std::string withName(std::string archive, std::size_t index, std::string_view name,
                     ZipHeader where) {
  const EntryHeaders headers = headersOf(archive, index);
  // Both headers must keep their length even when only one is edited, since nothing after the name
  // is moved.
  if (readLittle(archive, headers.central + 28, 2) != name.size() ||
      readLittle(archive, headers.local + 26, 2) != name.size()) {
    throw std::runtime_error("the new name must be as long as the old");
  }
  // Both edits both headers; Local skips the central record and Central skips the local header.
  if (where != ZipHeader::Local) archive.replace(headers.central + 46, name.size(), name);
  if (where != ZipHeader::Central) archive.replace(headers.local + 30, name.size(), name);
  return archive;
}

std::string withUtf8Flag(std::string archive, std::size_t index, bool utf8) {
  constexpr std::uint64_t kUtf8Flag = 1u << 11;
  const EntryHeaders headers = headersOf(archive, index);
  // The flags lie at 8 in the central record and 6 in the local header; their other bits are kept.
  for (std::size_t at : {headers.central + 8, headers.local + 6}) {
    std::uint64_t flags = readLittle(archive, at, 2);
    writeLittle(archive, at, 2, utf8 ? flags | kUtf8Flag : flags & ~kUtf8Flag);
  }
  return archive;
}

std::string withField(std::string archive, std::size_t index, ZipField field,
                      std::uint64_t value, ZipHeader where) {
  struct Place {
    std::size_t central;
    std::optional<std::size_t> local;
    int width;
  };
  // The field's offset in the central record and in the local header, and its width; the offset
  // field exists only in the central record.
  const Place place = [field]() -> Place {
    switch (field) {
      case ZipField::Method: return {10, 8, 2};
      case ZipField::Crc: return {16, 14, 4};
      case ZipField::PackedSize: return {20, 18, 4};
      case ZipField::Size: return {24, 22, 4};
      case ZipField::LocalOffset: break;
    }
    return {42, std::nullopt, 4};
  }();
  // Method and CRC are never deferred to Zip64, so they are written in place whatever they read,
  // and a 2-byte method is never read as 4 bytes.
  const bool deferrable = field != ZipField::Method && field != ZipField::Crc;
  const EntryHeaders headers = headersOf(archive, index);
  // Writes the field at `at`, or its Zip64 value at the place `slot` gives.
  const auto put = [&](std::size_t at, const auto& slot) {
    // The marker is read from the header as it stands, so after writing 0xFFFFFFFF into a size,
    // later edits of that field go to the extra field; slot() is called only then.
    if (deferrable && readLittle(archive, at, 4) == kZip64Marker) {
      writeLittle(archive, slot(), 8, value);
      return;
    }
    // Two shifts keep each shift below the type's width; for width 4, 0x100000000 >> 31 >> 1 is 1
    // and throws, while 0xFFFFFFFF gives 0.
    if (value >> (8 * place.width - 1) >> 1 != 0) {
      throw std::runtime_error("the value does not fit the field");
    }
    writeLittle(archive, at, place.width, value);
  };
  if (where != ZipHeader::Local) {
    put(headers.central + place.central,
        [&] { return centralZip64Slot(archive, headers.central, place.central); });
  }
  if (where != ZipHeader::Central && place.local) {
    // The local header's Zip64 field holds the size, then the packed size.
    put(headers.local + *place.local, [&] {
      // Local extra fields follow the 30 fixed bytes and the name; slot 0 holds the size and 1 the
      // packed size.
      return zip64Slot(archive, headers.local + 30 + readLittle(archive, headers.local + 26, 2),
                       readLittle(archive, headers.local + 28, 2),
                       field == ZipField::Size ? 0 : 1);
    });
  }
  return archive;
}

std::string withEndField(std::string archive, ZipEndPart part, std::size_t at, int width,
                         std::uint64_t value) {
  // `back` counts bytes from the archive's end to the record's start: 22 for the end record, 42
  // for the locator, 98 for the Zip64 end record.
  std::size_t back = kEndSize;
  if (part != ZipEndPart::End) back += kZip64LocatorSize;
  if (part == ZipEndPart::Zip64End) back += kZip64EndSize;
  if (back > archive.size() || at + static_cast<std::size_t>(width) > back) {
    throw std::runtime_error("the archive has no such field");
  }
  // For example the locator's 8-byte record offset, at 8, is written at size - 42 + 8.
  writeLittle(archive, archive.size() - back + at, width, value);
  return archive;
}

}  // namespace quillmark::testing
