#include "platform/page_files.hpp"

#include "platform/content_policy.hpp"

#include <brotli/decode.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace quillmark {

namespace {

std::string contentTypeOf(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},       {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},         {".svg", "image/svg+xml"},  {".ico", "image/x-icon"},
      {".png", "image/png"},        {".woff2", "font/woff2"},   {".woff", "font/woff"},
      {".json", "application/json"}, {".txt", "text/plain"},
  };
  for (auto [extension, type] : kTypes) {
    if (path.size() >= extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0) {
      return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::string decompress(const EmbeddedFile& file) {
  std::string bytes(file.size, '\0');
  std::size_t size = bytes.size();
  auto result = BrotliDecoderDecompress(file.compressed.size(),
                                        reinterpret_cast<const uint8_t*>(file.compressed.data()),
                                        &size, reinterpret_cast<uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) {
    throw std::runtime_error("the embedded file " + std::string(file.path) + " is damaged");
  }
  return bytes;
}

}  // namespace

PageFiles::PageFiles(const EmbeddedTable& assets, std::string policy)
    : assets_(assets), policy_(std::move(policy)) {}

std::optional<PageFile> PageFiles::find(std::string_view path) const {
  if (path == "/") path = "/index.html";
  for (const EmbeddedFile& file : assets_.files) {
    if (file.path != path) continue;
    std::vector<std::string_view> hashes(assets_.scriptFileHashes.begin(),
                                         assets_.scriptFileHashes.end());
    for (const PageScriptHashes& page : assets_.inlineScriptHashes) {
      if (page.page == path) hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
    }
    return PageFile{decompress(file), contentTypeOf(path), withScriptHashes(policy_, hashes)};
  }
  return std::nullopt;
}

}  // namespace quillmark
