#include "tests/support/host/endless_body.hpp"

#include <utility>

namespace quillmark::testing {

EndlessBody::EndlessBody(LoopbackServer& server, const std::string& path, std::string first,
                         std::string more)
{
  state_->first = std::move(first);
  state_->more = std::move(more);
  server.routes().Get(path, [state = state_](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [state](std::size_t, httplib::DataSink& sink) {
                                       sink.write(state->first.data(), state->first.size());
                                       if (!state->goOn.try_acquire_for(std::chrono::seconds(10)))
                                         return false;
                                       // Once the client has closed its end, a write fails within a
                                       // few tries; while it is open, these small writes all fit in
                                       // the socket's buffers.
                                       for (int i = 0; i < 10000; ++i) {
                                         if (!sink.write(state->more.data(), state->more.size())) {
                                           state->wentAway.release();
                                           return false;
                                         }
                                       }
                                       sink.done();
                                       return true;
                                     });
  });
}

}  // namespace quillmark::testing
