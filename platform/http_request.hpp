// What the HTTP service sends: the method, the header fields and a body that is
// none, bytes, or a multipart form (sent in the multipart/form-data encoding,
// its boundary chosen by libcurl and named in Content-Type).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/http_head.hpp"

namespace quillmark {

// One part of a multipart form: its name, its bytes, and for a file part the
// file name and content type. A part without them is a plain text field.
struct HttpFormPart {
  std::string name;
  std::string value;
  std::optional<std::string> fileName;
  std::optional<std::string> contentType;
};

using HttpFormParts = std::vector<HttpFormPart>;
using HttpBody = std::variant<std::monostate, std::string, HttpFormParts>;

struct HttpRequest {
  std::string method = "GET";
  HttpHeaderList headers;
  HttpBody body;
};

}  // namespace quillmark
