/*
 * Checks a downloaded release zip held in memory and unpacks it into per-folder file lists, all
 * without writing anything to disk. checkReleaseZip opens the buffer. boundedEntries then refuses
 * archives whose declared sizes or packing ratios break the bounds, before any entry is read. Each
 * remaining entry has its path segments, top folder and kind checked, and names that clash only in
 * letter case are refused. Files are then read through readEntry, which holds each one to its
 * declared size. Every refusal is a BadReleaseError, and the unique_ptr discards the archive on
 * every path.
 */
#include "ui/game/release_zip.hpp"

#include <zip.h>

#include <cstdint>
#include <memory>
#include <set>

#include "ui/game/addon_folders.hpp"
#include "ui/service/errors.hpp"
#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

// File type bits of a Unix mode in the entry's external attributes.
constexpr std::uint32_t kModeTypeMask = 0170000;
// Unix st_mode type values for a regular file and a directory; any other nonzero type, such as a
// link, is refused in kindOf.
constexpr std::uint32_t kModeRegular = 0100000;
constexpr std::uint32_t kModeDirectory = 0040000;

// Refusal for a zip that cannot be read or that breaks a bound, carrying libzip's reason or the
// caller's.
[[noreturn]] void unreadable(const std::string& reason) {
  throw BadReleaseError("The download is not a readable zip (" + reason + ").");
}

[[noreturn]] void unsafe(const std::string& name) {
  throw BadReleaseError("The zip holds an unsafe path: " + name);
}

// zip_discard closes the read-only archive without writing anything back.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchiveFile = std::unique_ptr<zip_file_t, FileCloser>;

// Once zip_open_from_source succeeds the archive owns the source, so the source is freed here only
// when opening fails.
Archive openArchive(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The buffer is only read, and it outlives the archive (freep = 0).
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    if (source) zip_source_free(source);
    // The message is copied into a string before zip_error_fini releases the error.
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    unreadable(reason);
  }
  zip_error_fini(&error);
  return Archive(archive);
}

// A segment that is, or that Windows shortens to, "." or "..": only dots and blanks.
bool isDotSegment(std::string_view segment) {
  // For example ".", "..", "..." and " .." are refused, while "a." is allowed. Empty segments
  // never reach this test.
  return segment.find_first_not_of(". ") == std::string_view::npos;
}

// Splits an entry name on '/' into its non-empty segments. Backslashes, a leading '/', a
// drive-letter prefix and dot segments are refused. Example: "Addon//x/" gives ["Addon", "x"], and
// "a/../b" is refused.
std::vector<std::string> safeSegments(const std::string& name) {
  bool drive = name.size() >= 2 && name[1] == ':' &&
               ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (name.find('\\') != std::string::npos || name.starts_with('/') || drive) unsafe(name);
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The <= lets a name without a trailing '/' still yield its last segment. After the final
  // segment, start passes size and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string segment = name.substr(start, end - start);
    if (!segment.empty()) {
      if (isDotSegment(segment)) unsafe(name);
      segments.push_back(std::move(segment));
    }
    start = end + 1;
  }
  return segments;
}

enum class EntryKind { File, Directory };

// Links, devices and other special entries are refused: only files and folders unpack.
EntryKind kindOf(zip_t* archive, zip_uint64_t index, const std::string& name) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
    unreadable(zip_strerror(archive));
  }
  // A trailing '/' marks a directory on any system. Unix mode bits can mark one too.
  bool directory = name.ends_with('/');
  if (system == ZIP_OPSYS_UNIX) {
    // The Unix mode sits in the upper 16 bits of the external attributes. A type of 0 records
    // nothing, so the name alone decides.
    std::uint32_t type = (attributes >> 16) & kModeTypeMask;
    if (type == kModeDirectory) directory = true;
    else if (type != 0 && type != kModeRegular) unsafe(name);
  }
  return directory ? EntryKind::Directory : EntryKind::File;
}

// Reads exactly the declared size. A stream that ends early, or that has a byte beyond the size,
// is refused, so the bounds checked from declared sizes also hold for what is actually unpacked.
std::string readEntry(zip_t* archive, zip_uint64_t index, std::uint64_t size,
                      const std::string& name) {
  ArchiveFile file(zip_fopen_index(archive, index, 0));
  if (!file) unreadable(zip_strerror(archive));
  std::string data(size, '\0');
  std::uint64_t got = 0;
  while (got < size) {
    zip_int64_t n = zip_fread(file.get(), data.data() + got, size - got);
    if (n < 0) unreadable(zip_file_strerror(file.get()));
    // A zero-byte read before reaching size means the entry's data has ended.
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
  std::string name;
  std::uint64_t size;
};

// Every entry's name and declared size, refused before anything is unpacked
// when the archive would unpack beyond the bounds.
std::vector<Entry> boundedEntries(zip_t* archive) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) unreadable(zip_strerror(archive));
  // Checked before any entry is stat-ed, so an archive with too many entries is refused without
  // walking them.
  if (static_cast<std::uint64_t>(count) > kMaxReleaseEntries) {
    unreadable("more than " + std::to_string(kMaxReleaseEntries) + " entries");
  }
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    auto index = static_cast<zip_uint64_t>(i);
    if (zip_stat_index(archive, index, 0, &stat) != 0) unreadable(zip_strerror(archive));
    // The size checks below need the name, the unpacked size and the packed size, so an entry
    // missing any of them is refused.
    constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
    if ((stat.valid & kNeeded) != kNeeded) unreadable("an entry without a name or size");
    std::string name = stat.name;
    // Written as a subtraction from the bound so total + size cannot overflow. total never exceeds
    // the bound, so the subtraction cannot wrap.
    if (stat.size > kMaxReleaseUnpackedBytes - total) {
      // Shifting right by 20 turns the byte bound into MiB for the message.
      unreadable("it unpacks to more than " + std::to_string(kMaxReleaseUnpackedBytes >> 20) +
                 " MiB");
    }
    total += stat.size;
    // Entries at or below kRatioFreeBytes skip the ratio test. Above that, with ratio limit r, an
    // entry is refused when size / r exceeds its packed size.
    if (stat.size > kRatioFreeBytes && stat.size / kMaxReleaseCompressionRatio > stat.comp_size) {
      unreadable(name + " is packed more than " + std::to_string(kMaxReleaseCompressionRatio) +
                 " times");
    }
    entries.push_back({index, std::move(name), stat.size});
  }
  return entries;
}

// Joins the segments from index `from` with '/'. For example, ["A", "b", "c.lua"] from 1 gives
// "b/c.lua".
std::string joinSegments(const std::vector<std::string>& segments, std::size_t from) {
  std::string path;
  for (std::size_t i = from; i < segments.size(); ++i) {
    if (!path.empty()) path += '/';
    path += segments[i];
  }
  return path;
}

}  // namespace

// Folders keep the order of their first entry, and files keep archive order.
ReleaseContent checkReleaseZip(std::string_view bytes) {
  Archive archive = openArchive(bytes);
  std::vector<Entry> entries = boundedEntries(archive.get());

  ReleaseContent content;
  // Lower-cased names already used: two names that differ only in letter case
  // would land on one file where letter case does not count.
  std::set<std::string> usedFolders;
  std::set<std::string> usedFiles;
  for (const Entry& entry : entries) {
    std::vector<std::string> segments = safeSegments(entry.name);
    if (segments.empty()) continue;
    // Only entries under a top-level "__MACOSX/" (matched exactly, case-sensitive) and a top-level
    // ".DS_Store" are skipped.
    if (entry.name.starts_with("__MACOSX/") || segments.front() == ".DS_Store") continue;
    const std::string& top = segments.front();
    if (!matchesAddonFolderPattern(top)) {
      throw BadReleaseError("The zip holds " + top + ", which is not a Quillmark addon folder.");
    }
    // The kind is checked only for entries that are not skipped, so a link inside a valid folder
    // refuses the whole zip.
    EntryKind kind = kindOf(archive.get(), entry.index, entry.name);
    ReleaseFolder* folder = nullptr;
    for (ReleaseFolder& known : content) {
      if (known.name == top) folder = &known;
    }
    if (!folder) {
      // A new folder whose lower-case name is already taken differs from a known folder only in
      // case. For example, "Addon" followed by "addon" is refused.
      if (!usedFolders.insert(toLowerText(top)).second) unsafe(entry.name);
      folder = &content.emplace_back(ReleaseFolder{top, {}});
    }
    // Directory entries, and entries that name only the top folder, register the folder without
    // adding a file.
    if (kind == EntryKind::Directory || segments.size() == 1) continue;
    std::string path = joinSegments(segments, 1);
    // The lower-cased full path is checked, so "A/x.lua" followed by "A/X.lua" is refused.
    if (!usedFiles.insert(toLowerText(top + "/" + path)).second) unsafe(entry.name);
    folder->files.push_back({std::move(path), readEntry(archive.get(), entry.index, entry.size,
                                                         entry.name)});
  }

  // The release must hold kAddonToc directly inside kAddonFolder; both names are compared exactly.
  bool hasToc = false;
  for (const ReleaseFolder& folder : content) {
    if (folder.name != kAddonFolder) continue;
    for (const ReleaseFile& file : folder.files) hasToc = hasToc || file.path == kAddonToc;
  }
  if (!hasToc) throw BadReleaseError("The zip has no Quillmark/Quillmark.toc.");
  return content;
}

}  // namespace quillmark
