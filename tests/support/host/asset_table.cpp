/*
 * Builds EmbeddedAssets for tests: addFile Brotli-compresses bytes and passes them to
 * addStoredFile, which keeps them in a deque so the views in the table stay valid.
 */
#include "tests/support/host/asset_table.hpp"

#include "ui/text/coding.hpp"

#include <brotli/encode.h>

#include <stdexcept>

namespace quillmark::testing {

void AssetTable::addFile(std::string path, const std::string& bytes) {
  // The buffer starts at Brotli's worst-case size and is cut to the size the encoder reports.
  std::string compressed(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = compressed.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(compressed.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  compressed.resize(size);
  addStoredFile(std::move(path), std::move(compressed));
}

void AssetTable::addStoredFile(std::string path, std::string bytes) {
  const std::string& stored = stored_.emplace_back(std::move(bytes));
  // Adding a path again points it at the new bytes, while the old ones stay in stored_.
  assets_.files[std::move(path)] = stored;
}

std::string hashSourceOf(const std::string& script) {
  return "'sha256-" + base64Encode(sha256Digest(script)) + "'";
}

}  // namespace quillmark::testing
