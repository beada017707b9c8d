#include "ui/addon/zip_local_headers.hpp"

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "ui/addon/zip_fields.hpp"

namespace quillmark {

namespace {

constexpr std::string_view kLocalSignature = "PK\x03\x04";
constexpr std::string_view kDescriptorSignature = "PK\x07\x08";
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint64_t kDescriptorFlag = 1u << 3;

struct LocalHeader {
  bool streamed;       // flag bit 3: a data descriptor follows the data
  std::size_t dataAt;  // where the entry's packed data starts
};

// The entry's local header, when it lies whole in `bytes` with the packed data
// after it, and agrees with `record`.
std::optional<LocalHeader> agreeingHeader(std::string_view bytes, const CentralRecord& record) {
  if (record.localOffset > bytes.size() || bytes.size() - record.localOffset < kLocalHeaderSize) {
    return std::nullopt;
  }
  const std::string_view header = bytes.substr(static_cast<std::size_t>(record.localOffset));
  if (!header.starts_with(kLocalSignature)) return std::nullopt;
  const auto nameLength = static_cast<std::size_t>(littleEndian(header, 26, 2));
  const auto extraLength = static_cast<std::size_t>(littleEndian(header, 28, 2));
  if (header.size() - kLocalHeaderSize < nameLength + extraLength) return std::nullopt;
  if (header.substr(kLocalHeaderSize, nameLength) != record.name.bytes ||
      littleEndian(header, 8, 2) != record.method) {
    return std::nullopt;
  }

  std::uint64_t size = littleEndian(header, 22, 4);
  std::uint64_t packedSize = littleEndian(header, 18, 4);
  // The local Zip64 field holds the size, then the packed size.
  const std::string_view extra = header.substr(kLocalHeaderSize + nameLength, extraLength);
  for (auto [value, slot] : {std::pair{&size, 0}, std::pair{&packedSize, 1}}) {
    if (*value != kZip64Marker) continue;
    const std::optional<std::uint64_t> wide = zip64Value(extra, static_cast<std::size_t>(slot));
    if (!wide) return std::nullopt;
    *value = *wide;
  }
  const bool streamed = (littleEndian(header, 6, 2) & kDescriptorFlag) != 0;
  // A streaming writer may leave any of these zero, for the descriptor to give.
  const auto agrees = [streamed](std::uint64_t local, std::uint64_t central) {
    return local == central || (streamed && local == 0);
  };
  if (!agrees(littleEndian(header, 14, 4), record.crc) || !agrees(size, record.size) ||
      !agrees(packedSize, record.packedSize)) {
    return std::nullopt;
  }
  const std::size_t dataAt = kLocalHeaderSize + nameLength + extraLength;
  if (header.size() - dataAt < record.packedSize) return std::nullopt;
  return LocalHeader{streamed, static_cast<std::size_t>(record.localOffset) + dataAt};
}

// Whether a data descriptor that agrees with `record` lies whole in `bytes` from `at` on.
bool agreeingDescriptor(std::string_view bytes, std::size_t at, const CentralRecord& record) {
  const std::string_view rest = bytes.substr(at);
  for (std::size_t skip : {kDescriptorSignature.size(), std::size_t{0}}) {
    if (skip > 0 && !rest.starts_with(kDescriptorSignature)) continue;
    for (int width : {4, 8}) {
      const auto sizes = static_cast<std::size_t>(width);
      if (rest.size() - skip < 4 + 2 * sizes) continue;
      if (littleEndian(rest, skip, 4) == record.crc &&
          littleEndian(rest, skip + 4, width) == record.packedSize &&
          littleEndian(rest, skip + 4 + sizes, width) == record.size) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::optional<LocalDisagreement> findLocalDisagreement(std::string_view archive,
                                                       const CentralDirectory& directory) {
  // Every entry's header, data and descriptor lie before the directory.
  const std::string_view entries = archive.substr(0, directory.offset);
  for (std::size_t i = 0; i < directory.records.size(); ++i) {
    const CentralRecord& record = directory.records[i];
    const std::optional<LocalHeader> header = agreeingHeader(entries, record);
    if (!header) return LocalDisagreement{i, LocalPart::Header};
    if (header->streamed &&
        !agreeingDescriptor(entries, header->dataAt + static_cast<std::size_t>(record.packedSize),
                            record)) {
      return LocalDisagreement{i, LocalPart::Descriptor};
    }
  }
  return std::nullopt;
}

}  // namespace quillmark
