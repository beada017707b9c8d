#include "tests/support/zip_builder.hpp"

#include <zip.h>

#include <stdexcept>

#include "tests/support/file_contents.hpp"
#include "tests/support/temp_dir.hpp"

namespace quillmark::testing {

namespace {

void check(bool ok, zip_t* archive, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + zip_strerror(archive));
}

}  // namespace

std::string buildZip(const std::vector<ZipEntry>& entries) {
  TempDir dir;
  const std::string path = dir.path() + "/built.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("cannot create a zip");
  for (const ZipEntry& entry : entries) {
    zip_int64_t index = -1;
    if (entry.name.ends_with('/')) {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
      check(source != nullptr, archive, entry.name);
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index < 0) zip_source_free(source);
    }
    check(index >= 0, archive, entry.name);
    auto at = static_cast<zip_uint64_t>(index);
    check(zip_set_file_compression(archive, at, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0,
          archive, entry.name);
    if (entry.mode) {
      check(zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, *entry.mode << 16) == 0,
            archive, entry.name);
    }
  }
  // The sources point into `entries`, which live until the archive is written.
  check(zip_close(archive) == 0, archive, "writing the zip");
  return readAll(path);
}

std::string withDeclaredSize(std::string archive, std::uint32_t size) {
  std::size_t at = archive.find(std::string("PK\x01\x02", 4));
  if (at == std::string::npos) throw std::runtime_error("no central directory");
  for (int i = 0; i < 4; ++i) archive[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  return archive;
}

}  // namespace quillmark::testing
