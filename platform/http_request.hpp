// What the HTTP service sends: the method, the header fields and a body that is
// none, bytes, or a multipart form (the fetch port's parts, sent in the
// multipart/form-data encoding, the boundary chosen by libcurl and named in
// Content-Type).
#pragma once

#include <string>
#include <variant>

#include "platform/http_head.hpp"
#include "ui/ports/fetch.hpp"

namespace quillmark {

using HttpBody = std::variant<std::monostate, std::string, MultipartForm>;

struct HttpRequest {
  std::string method = "GET";
  HttpHeaderList headers;
  HttpBody body;
};

}  // namespace quillmark
