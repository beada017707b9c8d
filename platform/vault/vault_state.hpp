// VaultState: what a vault holds: named clients, each with records that map a
// key to bytes (records have no lifetime). serialiseVaultState writes the one
// canonical form of a state; parseVaultState reads only that form and throws
// std::runtime_error on anything else, so a damaged state is refused, never
// half read. Version 1, every number a 32-bit little-endian unsigned:
//
//   version byte 1
//   client count
//   per client, in ascending byte order of names:
//     name length, name bytes
//     record count
//     per record, in ascending byte order of keys:
//       key length, key bytes, value length, value bytes
//
// Another version, a length past the end, a repeated or out-of-order name or
// key, or bytes after the last client is "the vault's contents are damaged: ...".
// Counts are never used to reserve memory.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quillmark {

using VaultRecords = std::map<std::string, std::string>;

struct VaultState {
  std::map<std::string, VaultRecords> clients;
};

std::string serialiseVaultState(const VaultState& state);
VaultState parseVaultState(std::string_view bytes);

}  // namespace quillmark
