// hostFetch: the `fetch` port over the host's HTTP service. The request's abort
// token ends the request and, once the answer has come, the body being read: a
// wait for the answer or for a chunk then fails with CancelledError, and so does
// every later read. Dropping the last copy of an answer ends its request.
// Answers without a body have none. Loop thread only; the service must outlive
// the calls to the port. When it goes while a request or an answer lives, the
// wait for the answer or for a chunk fails with "the HTTP client has stopped".
#pragma once

#include "platform/http_service.hpp"
#include "ui/ports/fetch.hpp"

namespace quillmark {

Fetch hostFetch(HttpService& http);

}  // namespace quillmark
