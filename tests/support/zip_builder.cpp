#include "tests/support/zip_builder.hpp"

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace quillmark::testing {

namespace {

// 2026-01-01T00:00:00Z: any fixed time serves.
constexpr time_t kEntryTime = 1767225600;

[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
  std::string message = what + ": " + zip_error_strerror(error);
  zip_error_fini(error);
  throw std::runtime_error(message);
}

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
    zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    if (data == nullptr) fail("cannot add " + entry.name, archive);
    index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) zip_source_free(data);
  }
  if (index < 0) fail("cannot add " + entry.name, archive);
  auto at = static_cast<zip_uint64_t>(index);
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
  std::unique_ptr<zip_source_t, int (*)(zip_source_t*)> opened(source, zip_source_close);
  zip_source_seek(source, 0, SEEK_END);
  zip_int64_t size = zip_source_tell(source);
  zip_source_seek(source, 0, SEEK_SET);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (zip_source_read(source, bytes.data(), bytes.size()) != size) {
    throw std::runtime_error("cannot read the written zip");
  }
  return bytes;
}

}  // namespace

std::string buildZip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (source == nullptr) fail("cannot make a zip buffer", &error);
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    fail("cannot start a zip", &error);
  }
  zip_error_fini(&error);
  // The archive lets go of the source when it closes; keep it to read the bytes.
  zip_source_keep(source);
  std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> kept(source, zip_source_free);
  // The entries' sources point into `entries`, which live until the archive is written.
  for (const ZipEntry& entry : entries) addEntry(archive, entry);
  if (zip_close(archive) != 0) fail("cannot write the zip", archive);
  return contentOf(source);
}

namespace {

// Where one entry's headers start, and where a field lies in each: the
// archives built here have no comment, so the end record closes them.
struct EntryHeaders {
  std::size_t central;
  std::size_t local;
};

std::uint32_t readLittle(const std::string& bytes, std::size_t at, int width) {
  if (at + width > bytes.size()) throw std::runtime_error("a header runs past the archive");
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

void writeLittle(std::string& bytes, std::size_t at, int width, std::uint32_t value) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

EntryHeaders headersOf(const std::string& archive, std::size_t index) {
  constexpr std::size_t kEndRecord = 22;
  if (archive.size() < kEndRecord) throw std::runtime_error("no end record");
  const std::size_t end = archive.size() - kEndRecord;
  if (archive.compare(end, 4, "PK\x05\x06") != 0) throw std::runtime_error("no end record");
  if (index >= readLittle(archive, end + 10, 2)) throw std::runtime_error("no such entry");
  std::size_t at = readLittle(archive, end + 16, 4);
  for (std::size_t i = 0; i < index; ++i) {
    at += 46 + readLittle(archive, at + 28, 2) + readLittle(archive, at + 30, 2) +
          readLittle(archive, at + 32, 2);
  }
  return {at, readLittle(archive, at + 42, 4)};
}

// The places of one field in the headers that `where` names: its offset in the
// central record and in the local header.
std::vector<std::size_t> fieldAt(const EntryHeaders& headers, ZipHeader where,
                                 std::size_t central, std::size_t local) {
  std::vector<std::size_t> places;
  if (where != ZipHeader::Local) places.push_back(headers.central + central);
  if (where != ZipHeader::Central) places.push_back(headers.local + local);
  return places;
}

}  // namespace

std::string withName(std::string archive, std::size_t index, std::string_view name,
                     ZipHeader where) {
  const EntryHeaders headers = headersOf(archive, index);
  if (readLittle(archive, headers.central + 28, 2) != name.size() ||
      readLittle(archive, headers.local + 26, 2) != name.size()) {
    throw std::runtime_error("the new name must be as long as the old");
  }
  for (std::size_t at : fieldAt(headers, where, 46, 30)) archive.replace(at, name.size(), name);
  return archive;
}

std::string withUtf8Flag(std::string archive, std::size_t index, bool utf8) {
  constexpr std::uint32_t kUtf8Flag = 1u << 11;
  for (std::size_t at : fieldAt(headersOf(archive, index), ZipHeader::Both, 8, 6)) {
    std::uint32_t flags = readLittle(archive, at, 2);
    writeLittle(archive, at, 2, utf8 ? flags | kUtf8Flag : flags & ~kUtf8Flag);
  }
  return archive;
}

std::string withDeclaredSize(std::string archive, std::size_t index, std::uint32_t size,
                             ZipHeader where) {
  for (std::size_t at : fieldAt(headersOf(archive, index), where, 24, 22)) {
    writeLittle(archive, at, 4, size);
  }
  return archive;
}

}  // namespace quillmark::testing
