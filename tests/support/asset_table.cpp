/*
 * Builds an embedded files table at run time: each text it holds lives in a deque, which never
 * moves its elements when one is added, so the string views in the file and hash lists stay
 * pointing at them.
 */
#include "tests/support/asset_table.hpp"

#include "ui/core/encoding.hpp"
#include "ui/core/hash.hpp"

#include <brotli/encode.h>

#include <stdexcept>

namespace quillmark::testing {

void AssetTable::addFile(std::string path, const std::string& bytes) {
  // The buffer starts at Brotli's bound for the input size and is cut to the size the encoder
  // reports.
  std::string compressed(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = compressed.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(compressed.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  compressed.resize(size);
  const std::string& storedPath = texts_.emplace_back(std::move(path));
  const std::string& storedBytes = texts_.emplace_back(std::move(compressed));
  files_.push_back({storedPath, storedBytes, bytes.size()});
}

void AssetTable::addScriptFileHash(std::string hash) {
  scriptFileHashes_.push_back(texts_.emplace_back(std::move(hash)));
}

void AssetTable::addInlineScriptHashes(std::string page, std::vector<std::string> hashes) {
  auto& views = pageHashes_.emplace_back();
  for (auto& hash : hashes) views.push_back(texts_.emplace_back(std::move(hash)));
  pages_.push_back({texts_.emplace_back(std::move(page)), views});
}

const EmbeddedTable& AssetTable::assets() {
  // Rebuilt on each call from the current lists.
  assets_ = EmbeddedTable{files_, scriptFileHashes_, pages_};
  return assets_;
}

std::string hashSourceOf(const std::string& script) {
  // The Content Security Policy hash form: base64 of the raw digest, not of its hex.
  return "'sha256-" + base64Encode(sha256Digest(script)) + "'";
}

}  // namespace quillmark::testing
