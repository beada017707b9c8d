/*
 * Turns zip bytes held in memory into an ordered list of entry names and contents through libzip,
 * and looks up one entry by name.
 */
#include "tests/devservice/testing/zip_entries.hpp"

#include <zip.h>

namespace quillmark::devservice::testing {

std::optional<ZipContents> zipEntries(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The buffer source is made with freep 0, so it never frees the bytes, and `bytes` must outlive
  // the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    // If the open fails, the source still belongs to us and is freed here; on success the archive
    // owns it and zip_close releases it.
    if (source) zip_source_free(source);
    return std::nullopt;
  }
  ZipContents contents;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string data(static_cast<std::size_t>(stat.size), '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    // An entry that cannot be opened stays in the list, filled with NUL bytes of its stated size.
    if (file != nullptr) {
      zip_fread(file, data.data(), data.size());
      zip_fclose(file);
    }
    contents.emplace_back(stat.name, data);
  }
  zip_close(archive);
  return contents;
}

std::optional<std::string> zipEntry(const ZipContents& contents, const std::string& name) {
  for (const auto& [entry, data] : contents) {
    // If an archive repeats a name, the first entry of that name wins.
    if (entry == name) return data;
  }
  return std::nullopt;
}

}  // namespace quillmark::devservice::testing
