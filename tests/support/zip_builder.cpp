#include "tests/support/zip_builder.hpp"

#include <zip.h>

#include <memory>
#include <stdexcept>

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
  if (zip_set_file_compression(archive, at, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                               entry.deflate ? 9 : 0) != 0 ||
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

std::string withDeclaredSize(std::string archive, std::uint32_t size) {
  std::size_t at = archive.find(std::string("PK\x01\x02", 4));
  if (at == std::string::npos) throw std::runtime_error("no central directory");
  for (int i = 0; i < 4; ++i) archive[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  return archive;
}

}  // namespace quillmark::testing
