// VaultState: what a vault holds: named clients, each with records that map a
// key to bytes (records have no lifetime). serialiseVaultState writes the one
// canonical form of a state; parseVaultState reads only that form and throws
// std::runtime_error on anything else, so a damaged state is refused, never
// half read. The layout is described in docs/architecture.md.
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
