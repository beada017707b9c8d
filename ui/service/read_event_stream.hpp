// readEventStream: reads an answer's body as server-sent events
// (EventStreamParser) until the body ends.
//
// `onChunk` is called for every chunk received, before it is parsed: any bytes,
// comments included, are a sign of life. `onEvent` gets each event in arrival
// order and gives false to stop reading.
//
// However the reading ends (the body ends, `onEvent` stops it or throws,
// `connection` fires, a line or a block passes its bound, the body breaks off),
// `connection` is cancelled on the way out. A body has no cancel of its own:
// the answer must have been fetched under `connection`'s token, so that this
// closes the connection. It completes when the body ended or `onEvent` stopped
// it, and otherwise fails with what ended it (CancelledError once `connection`
// has fired). Loop thread only.
#pragma once

#include <functional>

#include "ui/async/cancel.hpp"
#include "ui/async/task.hpp"
#include "ui/ports/fetch.hpp"
#include "ui/service/stream_event.hpp"

namespace quillmark {

Task<void> readEventStream(FetchAnswer answer, std::function<void()> onChunk,
                           std::function<bool(const StreamEvent&)> onEvent,
                           CancelSource connection);

}  // namespace quillmark
