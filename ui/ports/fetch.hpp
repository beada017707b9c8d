// The `fetch` dependency: HTTP requests through the host, bounded by the HTTP
// grant. Any status is an answer; the operation fails only when no answer
// comes (connection, name or TLS failure, a refused URL, a time limit of the
// host, or the abort token firing before the answer). Firing the token after
// the answer cancels the body being read. Loop thread only.
#pragma once

#include "ui/async/cancel.hpp"
#include "ui/async/task.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillmark {

// One part of a multipart form: a text field, or a file when it has a file name.
struct FormPart {
  std::string name;
  std::string value;  // the text, or the file's bytes
  std::optional<std::string> fileName;
  std::optional<std::string> contentType;
};

// Sent in the multipart form-data encoding, the boundary named in Content-Type.
using MultipartForm = std::vector<FormPart>;

struct FetchRequest {
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  // None, a text, or a multipart form.
  std::variant<std::monostate, std::string, MultipartForm> body;
  CancelToken abort;
  // A small answer read whole (a JSON call): the host bounds the whole exchange
  // in time. False for an answer read for as long as it comes (an event
  // stream, a download), which only the host's silence limit ends.
  bool bounded = true;
};

// An answer's headers, looked up by name without regard to letter case. A name
// that came more than once reads as its values joined by ", ".
class FetchHeaders {
 public:
  void add(std::string name, std::string value);
  std::optional<std::string> get(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// Where an answer's body comes from: the HTTP layer gives it in chunks.
class FetchBody {
 public:
  FetchBody() = default;
  FetchBody(const FetchBody&) = delete;
  FetchBody& operator=(const FetchBody&) = delete;
  virtual ~FetchBody() = default;

  // The next chunk, or none at the end of the body. Fails when the body
  // cannot be read to its end (the connection dropped, the request was aborted).
  virtual Task<std::optional<std::string>> next() = 0;
};

// An HTTP answer. Copies share the one body, which can be read once: whole, or
// chunk by chunk and then the rest whole. Answers without a body (101, 103,
// 204, 205, 304) read as empty.
struct FetchAnswer {
  int status = 0;
  std::string statusText;
  FetchHeaders headers;
  std::shared_ptr<FetchBody> body;  // null when there is none

  bool ok() const { return status >= 200 && status <= 299; }

  Task<std::optional<std::string>> nextChunk() const;
  // The rest of the body as bytes. A body that runs past `limit` bytes fails
  // ("the answer is larger than 4 MiB") once the chunk that passes it has come,
  // so that an endless answer is never held whole.
  Task<std::string> bytes(std::size_t limit) const;
  // The rest of the body decoded as UTF-8 (decodeUtf8Text), bounded as bytes().
  Task<std::string> text(std::size_t limit) const;
  // The rest of the body parsed as JSON, bounded as bytes(); fails when it is
  // not JSON.
  Task<nlohmann::json> json(std::size_t limit) const;
};

using Fetch = std::function<Task<FetchAnswer>(std::string url, FetchRequest request)>;

}  // namespace quillmark
