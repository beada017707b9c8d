/*
 * Runs downloadBytes against a loopback HTTP server with four routes: a 100-byte body with an
 * announced length, the same body in 10-byte chunks, a chunked body that never ends, and a 410
 * answer. failureOf turns the thrown exception into its message, or "" on success, so tests
 * compare whole messages. The shared stop flag and the flowing semaphore let a test cancel a
 * transfer only once data is moving.
 */
#include "platform/updater/update_download.hpp"

#include "tests/support/host/loopback_server.hpp"

#include <gtest/gtest.h>

#include <future>
#include <semaphore>
#include <string>

namespace quillmark {
namespace {

class UpdateDownloadTest : public ::testing::Test {
 protected:
  UpdateDownloadTest() {
    server.routes().Get("/sized", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/octet-stream");
    });
    server.routes().Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](std::size_t offset, httplib::DataSink& sink) {
                                         // Offsets run 0, 10, …, 90, each writing 10 bytes. At
                                         // offset 100 the body is spent and done() ends the
                                         // response, so no write reads past the 100 bytes.
                                         if (offset < body.size()) {
                                           sink.write(body.data() + offset, 10);
                                         } else {
                                           sink.done();
                                         }
                                         return true;
                                       });
    });
    // A body that never ends; it tells when it has begun to flow.
    server.routes().Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](std::size_t offset, httplib::DataSink& sink) {
                                         // Released only on the first call, so the test's acquire
                                         // returns once bytes flow. Every call writes all 100
                                         // bytes again, and done() is never called.
                                         if (offset == 0) flowing.release();
                                         return sink.write(body.data(), body.size());
                                       });
    });
    server.routes().Get("/gone", [this](const httplib::Request&, httplib::Response& res) {
      // A 410 with a 100-byte body: with a 10-byte limit, only the status may decide the failure.
      res.status = 410;
      res.set_content(body, "text/plain");
    });
  }

  std::string failureOf(const std::string& path, std::size_t limit) {
    try {
      // `stop` is passed by reference, so a store from another thread reaches the running
      // download.
      downloadBytes(server.url(path), {.bytes = limit}, stop);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  const std::string body = std::string(100, 'x');
  std::atomic<bool> stop = false;
  std::binary_semaphore flowing{0};
  testing::LoopbackServer server;
};

TEST_F(UpdateDownloadTest, HoldsABodyUpToTheLimitWithOrWithoutAnAnnouncedLength) {
  server.start();
  for (const char* path : {"sized", "chunked"}) {
    // A limit equal to the body's 100 bytes is accepted, while 99 is refused. For "chunked" no
    // length is announced, so the limit must be applied to bytes as they arrive.
    EXPECT_EQ(downloadBytes(server.url(path), {.bytes = 100}, stop), body) << path;
    EXPECT_EQ(failureOf(path, 99),
              "cannot download " + server.url(path) + ": it is larger than 99 bytes")
        << path;
  }
}

TEST_F(UpdateDownloadTest, ANon2xxAnswerOrNoAnswerIsAFailure) {
  server.start();
  // The answer's body does not count against the limit: only its status matters.
  EXPECT_EQ(failureOf("gone", 10),
            "cannot download " + server.url("gone") + ": the server answered with status 410");
  // The address is taken while the server runs. Only the message's prefix is compared, because the
  // wording of the connection error that follows is not checked.
  std::string url = server.url("sized");
  server.stop();
  EXPECT_NE(failureOf("sized", 100).find("cannot download " + url + ": "), std::string::npos);
}

TEST_F(UpdateDownloadTest, StopsATransferThatWouldNeverEnd) {
  server.start();
  // A limit of 1 << 30 bytes keeps the size check from ending the endless body, so only `stop` can
  // end it.
  auto running = std::async(std::launch::async, [this] { return failureOf("endless", 1 << 30); });
  // Waiting for the first chunk makes `stop` land during the transfer rather than before the
  // request is sent.
  flowing.acquire();
  stop = true;
  EXPECT_EQ(running.get(), "cannot download " + server.url("endless") + ": the updater stopped");
}

}  // namespace
}  // namespace quillmark
