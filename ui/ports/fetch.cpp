/*
 * Implements the header lookup and the ways to read an answer's body. The body can be read chunk
 * by chunk, or its remainder can be collected up to a byte limit and then decoded as UTF-8 or
 * parsed as JSON. A null body gives no chunks and empty bytes.
 */
#include "ui/ports/fetch.hpp"

#include "ui/text/text_case.hpp"
#include "ui/text/utf8_text.hpp"

#include <stdexcept>

namespace quillmark {

namespace {

Task<std::optional<std::string>> nextOf(std::shared_ptr<FetchBody> body) {
  if (!body) co_return std::nullopt;
  co_return co_await body->next();
}

// "4 MiB", "64 KiB", or the bytes when the size is neither.
std::string sizeText(std::size_t bytes) {
  // Examples: 4194304 gives "4 MiB", 65536 gives "64 KiB", and 1536 or 0 gives a byte count.
  if (bytes > 0 && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes > 0 && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

Task<std::string> restOf(std::shared_ptr<FetchBody> body, std::size_t limit) {
  std::string bytes;
  if (!body) co_return bytes;
  while (std::optional<std::string> chunk = co_await body->next()) {
    // Compared as limit minus held bytes, which cannot wrap because the held size stays at or
    // below limit. The chunk that would cross the limit is refused before it is appended.
    if (chunk->size() > limit - bytes.size()) {
      throw std::runtime_error("the answer is larger than " + sizeText(limit));
    }
    bytes += *chunk;
  }
  co_return bytes;
}

Task<std::string> textOf(std::shared_ptr<FetchBody> body, std::size_t limit) {
  co_return decodeUtf8Text(co_await restOf(std::move(body), limit));
}

Task<nlohmann::json> jsonOf(std::shared_ptr<FetchBody> body, std::size_t limit) {
  co_return nlohmann::json::parse(co_await textOf(std::move(body), limit));
}

}  // namespace

void FetchHeaders::add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> FetchHeaders::get(std::string_view name) const {
  // Names are compared in lower case, and repeated values are joined in arrival order. For
  // example, "A: 1" then "a: 2" reads as "1, 2".
  const std::string wanted = toLowerText(name);
  std::optional<std::string> joined;
  for (const auto& [key, value] : entries_) {
    if (toLowerText(key) != wanted) continue;
    joined = joined ? *joined + ", " + value : value;
  }
  return joined;
}

// The coroutines take the body by value: the answer they came from may be a
// temporary that is gone before they resume.
Task<std::optional<std::string>> FetchAnswer::nextChunk() const { return nextOf(body); }
Task<std::string> FetchAnswer::bytes(std::size_t limit) const { return restOf(body, limit); }
Task<std::string> FetchAnswer::text(std::size_t limit) const { return textOf(body, limit); }
Task<nlohmann::json> FetchAnswer::json(std::size_t limit) const { return jsonOf(body, limit); }

}  // namespace quillmark
