/*
 * Computes the shared hashes by writing a value or root map as sorted-key canonical text into a
 * JsonTextWriter that feeds a Sha256 hasher. valueHash keeps a prefix of that digest, and tailHash
 * hashes the value hashes joined together.
 */
#include "ui/savedvars/delta_hashes.hpp"

#include "ui/savedvars/canonical_json.hpp"
#include "ui/text/coding.hpp"

namespace quillmark {

namespace {

// The canonical text goes to the hasher in chunks, never whole.
template <typename Write>
std::string canonicalDigest(Write write) {
  Sha256 hasher;
  std::string buffer;
  JsonTextWriter writer(buffer, &hasher);
  write(writer);
  writer.finish();
  return hasher.finishHex();
}

}  // namespace

std::string valueHash(const SavedValue& value) {
  // Keeps the first 16 hex digits of the sorted-key digest.
  return canonicalDigest([&](JsonTextWriter& w) { w.value(value, KeyOrder::sorted); })
      .substr(0, 16);
}

std::string tailHash(std::span<const std::string> valueHashes) {
  std::string joined;
  // Reserves 17 characters per hash, 16 digits plus a comma, which is one more than the joined
  // text needs.
  joined.reserve(valueHashes.size() * 17);
  for (std::size_t i = 0; i < valueHashes.size(); ++i) {
    if (i > 0) joined += ',';
    joined += valueHashes[i];
  }
  return shortHash(joined);
}

std::string contentHash(const RootMap& roots) {
  return canonicalDigest([&](JsonTextWriter& w) { w.map(roots, KeyOrder::sorted); });
}

}  // namespace quillmark
