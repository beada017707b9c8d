#include "ui/addon/release_zip.hpp"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "ui/addon/addon_folders.hpp"
#include "ui/addon/release_entry_name.hpp"
#include "ui/addon/zip_directory.hpp"
#include "ui/addon/zip_local_headers.hpp"
#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

// File type bits of a Unix mode in the entry's external attributes.
constexpr std::uint32_t kModeTypeMask = 0170000;
constexpr std::uint32_t kModeRegular = 0100000;
constexpr std::uint32_t kModeDirectory = 0040000;

[[noreturn]] void unreadable(const std::string& reason) {
  throw BadReleaseError("The download is not a readable zip (" + reason + ").");
}

// libzip's own words for one of its error codes.
[[noreturn]] void unreadable(int libzipCode) {
  zip_error_t error;
  zip_error_init_with_code(&error, libzipCode);
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  unreadable(reason);
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchiveFile = std::unique_ptr<zip_file_t, FileCloser>;

Archive openArchive(std::string_view bytes) {
  // libzip opens bytes without an end record (the empty file among them) as an
  // archive without entries; they are no zip.
  if (!findEndRecord(bytes)) unreadable(ZIP_ER_NOZIP);
  zip_error_t error;
  zip_error_init(&error);
  // The buffer is only read, and it outlives the archive (freep = 0). The local
  // headers are held against the directory on the raw bytes (boundedEntries):
  // libzip's own check refuses what streaming and Zip64 writers write.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    if (source) zip_source_free(source);
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    unreadable(reason);
  }
  zip_error_fini(&error);
  return Archive(archive);
}

enum class EntryKind { File, Directory };

// Links, devices and other special entries are refused: only files and folders unpack.
EntryKind kindOf(zip_t* archive, zip_uint64_t index, const std::string& name) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
    unreadable(zip_strerror(archive));
  }
  bool directory = name.ends_with('/');
  if (system == ZIP_OPSYS_UNIX) {
    std::uint32_t type = (attributes >> 16) & kModeTypeMask;
    if (type == kModeDirectory) directory = true;
    else if (type != 0 && type != kModeRegular) refuseUnsafePath(name);
  }
  return directory ? EntryKind::Directory : EntryKind::File;
}

// The entry's bytes, which must inflate to exactly the size it declares.
std::string readEntry(zip_t* archive, zip_uint64_t index, std::uint64_t size,
                      const std::string& name) {
  ArchiveFile file(zip_fopen_index(archive, index, 0));
  if (!file) unreadable(zip_strerror(archive));
  std::string data(size, '\0');
  std::uint64_t got = 0;
  while (got < size) {
    zip_int64_t n = zip_fread(file.get(), data.data() + got, size - got);
    if (n < 0) unreadable(zip_file_strerror(file.get()));
    if (n == 0) unreadable(name + " is shorter than it says");
    got += static_cast<std::uint64_t>(n);
  }
  // More bytes than declared would mean the entry lies about its size.
  char extra = 0;
  zip_int64_t n = zip_fread(file.get(), &extra, 1);
  if (n < 0) unreadable(zip_file_strerror(file.get()));
  if (n > 0) unreadable(name + " is longer than it says");
  return data;
}

struct Entry {
  zip_uint64_t index;
  StoredName name;
  std::uint64_t size;
};

// The name libzip holds for a stored name: it reads every NUL as a blank.
bool sameName(const StoredName& stored, std::string_view libzipName) {
  std::string blanked = stored.bytes;
  std::ranges::replace(blanked, '\0', ' ');
  return blanked == libzipName;
}

// Every entry's stored name and declared size, refused before anything is
// unpacked when libzip reads the names otherwise, a local header says otherwise
// than the directory, or the archive would unpack beyond the bounds or with a
// method other than the two the check reads.
std::vector<Entry> boundedEntries(zip_t* archive, std::string_view bytes) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) unreadable(zip_strerror(archive));
  if (static_cast<std::uint64_t>(count) > kMaxReleaseEntries) {
    unreadable("more than " + std::to_string(kMaxReleaseEntries) + " entries");
  }
  // Names as stored, which libzip must read alike.
  std::optional<CentralDirectory> directory = readCentralDirectory(bytes);
  if (!directory || directory->records.size() != static_cast<std::size_t>(count)) {
    unreadable(ZIP_ER_INCONS);
  }
  if (std::optional<LocalDisagreement> disagreement = findLocalDisagreement(bytes, *directory)) {
    const char* part = disagreement->part == LocalPart::Header ? "the local header of "
                                                               : "the data descriptor of ";
    unreadable(part + shownEntryName(directory->records[disagreement->entry].name.bytes) +
               " does not match the central directory");
  }
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    StoredName& name = directory->records[index].name;
    const char* libzipName = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!libzipName || !sameName(name, libzipName)) unreadable(ZIP_ER_INCONS);

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) unreadable(zip_strerror(archive));
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((stat.valid & kNeeded) != kNeeded) unreadable("an entry without a size");
    if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
      unreadable(shownEntryName(name.bytes) +
                 " is packed with a method other than store or deflate");
    }
    if (stat.size > kMaxReleaseUnpackedBytes - total) {
      unreadable("it unpacks to more than " + std::to_string(kMaxReleaseUnpackedBytes >> 20) +
                 " MiB");
    }
    total += stat.size;
    if (stat.size > kRatioFreeBytes && stat.size / kMaxReleaseCompressionRatio > stat.comp_size) {
      unreadable(shownEntryName(name.bytes) + " is packed more than " +
                 std::to_string(kMaxReleaseCompressionRatio) + " times");
    }
    entries.push_back({index, std::move(name), stat.size});
  }
  return entries;
}

std::string joinSegments(const std::vector<std::string>& segments, std::size_t from) {
  std::string path;
  for (std::size_t i = from; i < segments.size(); ++i) {
    if (!path.empty()) path += '/';
    path += segments[i];
  }
  return path;
}

}  // namespace

ReleaseContent checkReleaseZip(std::string_view bytes) {
  Archive archive = openArchive(bytes);
  std::vector<Entry> entries = boundedEntries(archive.get(), bytes);

  ReleaseContent content;
  // Case-folded names already used: two names that differ only in letter case
  // would land on one file where letter case does not count.
  std::set<std::string> usedFolders;
  std::set<std::string> usedFiles;
  for (const Entry& entry : entries) {
    const std::string& name = entry.name.bytes;
    std::vector<std::string> segments = releaseEntrySegments(name, entry.name.utf8);
    if (segments.empty()) continue;
    if (name.starts_with("__MACOSX/") || segments.front() == ".DS_Store") continue;
    const std::string& top = segments.front();
    if (!matchesAddonFolderPattern(top)) {
      throw BadReleaseError("The zip holds " + top + ", which is not a Quillmark addon folder.");
    }
    EntryKind kind = kindOf(archive.get(), entry.index, name);
    ReleaseFolder* folder = nullptr;
    for (ReleaseFolder& known : content) {
      if (known.name == top) folder = &known;
    }
    if (!folder) {
      if (!usedFolders.insert(foldCase(top)).second) refuseUnsafePath(name);
      folder = &content.emplace_back(ReleaseFolder{top, {}});
    }
    if (kind == EntryKind::Directory || segments.size() == 1) continue;
    std::string path = joinSegments(segments, 1);
    if (!usedFiles.insert(foldCase(top + "/" + path)).second) refuseUnsafePath(name);
    folder->files.push_back({std::move(path), readEntry(archive.get(), entry.index, entry.size,
                                                         name)});
  }

  bool hasToc = false;
  for (const ReleaseFolder& folder : content) {
    if (folder.name != kAddonFolder) continue;
    for (const ReleaseFile& file : folder.files) hasToc = hasToc || file.path == kAddonToc;
  }
  if (!hasToc) throw BadReleaseError("The zip has no Quillmark/Quillmark.toc.");
  return content;
}

}  // namespace quillmark
