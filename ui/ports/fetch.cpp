#include "ui/ports/fetch.hpp"

#include "ui/text/text_case.hpp"
#include "ui/text/utf8_text.hpp"

namespace quillmark {

namespace {

Task<std::optional<std::string>> nextOf(std::shared_ptr<FetchBody> body) {
  if (!body) co_return std::nullopt;
  co_return co_await body->next();
}

Task<std::string> restOf(std::shared_ptr<FetchBody> body) {
  std::string bytes;
  if (!body) co_return bytes;
  while (std::optional<std::string> chunk = co_await body->next()) bytes += *chunk;
  co_return bytes;
}

Task<std::string> textOf(std::shared_ptr<FetchBody> body) {
  co_return decodeUtf8Text(co_await restOf(std::move(body)));
}

Task<nlohmann::json> jsonOf(std::shared_ptr<FetchBody> body) {
  co_return nlohmann::json::parse(co_await textOf(std::move(body)));
}

}  // namespace

void FetchHeaders::add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> FetchHeaders::get(std::string_view name) const {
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
Task<std::string> FetchAnswer::bytes() const { return restOf(body); }
Task<std::string> FetchAnswer::text() const { return textOf(body); }
Task<nlohmann::json> FetchAnswer::json() const { return jsonOf(body); }

}  // namespace quillmark
