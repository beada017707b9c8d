// What the HTTP service sends: the method, the header fields and a body that is
// none, bytes, or a multipart form (the fetch port's parts, sent in the
// multipart/form-data encoding, the boundary chosen by libcurl and named in
// Content-Type); and the time limits it sends them under.
#pragma once

#include <cstdint>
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
  // The answer is read whole: the exchange gets HttpLimits::wholeMs.
  bool bounded = true;
};

// The time limits of every request. A request fails like one that got no
// answer when it has no connection within `connectMs`; when less than a byte a
// second goes either way for `silenceSeconds` (a service gone quiet, a
// connection dropped without notice), while it waits for the answer or reads
// it; and, when it is bounded, when the whole exchange outlasts `wholeMs`. The
// defaults are the program's; tests shorten them.
struct HttpLimits {
  std::int64_t connectMs = 30'000;
  // Longer than the 70 s an event stream may stay silent before it drops itself.
  long silenceSeconds = 90;
  // A 20 MiB upload over a slow line fits.
  std::int64_t wholeMs = 600'000;
};

}  // namespace quillmark
