/*
 * Turns a request path into a served file. On each lookup the stored Brotli bytes are decoded
 * again, the content type comes from the path's extension, and the policy header is built from the
 * shared script hashes plus any inline-script hashes listed for that exact path. The object only
 * reads the assets and policy it refers to.
 */
#include "platform/page_files.hpp"

#include "platform/content_policy.hpp"

#include <brotli/decode.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace quillmark {

namespace {

// Matches by suffix in table order, and the first match wins. A path with no listed extension, or
// one shorter than every extension, gets the generic binary type; for example "/app.mjs" ends in
// ".mjs" and yields text/javascript.
std::string contentTypeOf(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},          {".svg", "image/svg+xml"},  {".ico", "image/x-icon"},
      {".png", "image/png"},         {".woff2", "font/woff2"},   {".woff", "font/woff"},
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

std::string decompress(std::string_view path, std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  std::string bytes;
  auto in = reinterpret_cast<const uint8_t*>(compressed.data());
  std::size_t inLeft = compressed.size();
  // Decodes in 16 KiB pieces, appending what each call produced. It loops only while the decoder
  // wants more output, and succeeds only when the stream ends exactly at the last input byte.
  for (;;) {
    char chunk[16384];
    auto out = reinterpret_cast<uint8_t*>(chunk);
    std::size_t outLeft = sizeof chunk;
    auto result = BrotliDecoderDecompressStream(decoder.get(), &inLeft, &in, &outLeft, &out, nullptr);
    bytes.append(chunk, sizeof chunk - outLeft);
    if (result == BROTLI_DECODER_RESULT_SUCCESS && inLeft == 0) return bytes;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // An error, data past the end, or a stream that stops short.
    throw std::runtime_error("the embedded file " + std::string(path) + " is damaged");
  }
}

}  // namespace

PageFiles::PageFiles(const EmbeddedAssets& assets, const SecurityPolicy& policy)
    : assets_(assets), policy_(policy) {}

std::optional<PageFile> PageFiles::find(std::string_view path) const {
  if (path == "/") path = "/index.html";
  auto file = assets_.files.find(path);
  if (file == assets_.files.end()) return std::nullopt;
  std::vector<std::string> hashes = assets_.scriptHashes;
  auto page = assets_.inlineScriptHashes.find(path);
  if (page != assets_.inlineScriptHashes.end()) {
    hashes.insert(hashes.end(), page->second.begin(), page->second.end());
  }
  return PageFile{decompress(path, file->second), contentTypeOf(path), servedPolicy(policy_, hashes)};
}

}  // namespace quillmark
