// Whether a zip archive's local headers say what its central directory says.
// An unzipper that streams the archive reads each entry from its local header
// and the data descriptor after its data, never from the directory, so both
// must give the same name, method, CRC and sizes, or the archive would unpack
// one way here and another way there. A writer that cannot seek back (flag bit
// 3) leaves the CRC and sizes in the local header zero, or some of them, and
// writes them in a descriptor after the data; a Zip64 header keeps its sizes in
// an extra field. Every offset and length comes from the archive and is checked
// against its bytes before it is followed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "ui/addon/zip_directory.hpp"

namespace quillmark {

enum class LocalPart { Header, Descriptor };

struct LocalDisagreement {
  std::size_t entry;  // the index of its record in the directory
  LocalPart part;

  bool operator==(const LocalDisagreement&) const = default;
};

// The first entry whose local header or data descriptor does not agree with its
// record in `directory` (read from `archive`), or does not lie whole before the
// directory; none when every entry agrees. Under flag bit 3 the local header
// may leave the CRC and each size zero, and the descriptor, with or without its
// signature, with 4- or 8-byte sizes, must agree.
std::optional<LocalDisagreement> findLocalDisagreement(std::string_view archive,
                                                       const CentralDirectory& directory);

}  // namespace quillmark
