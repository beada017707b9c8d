/*
 * Tests FetchAnswer and FetchHeaders. Header lookup ignores case and joins repeats, and ok()
 * covers statuses 200 to 299. The body, fed through a StreamedBody from the test support, can be
 * read chunk by chunk, or whole as bytes, text or JSON under a size limit. Each read is a Task
 * that runTask drives to its end on a VirtualLoop, so chunks pushed before a read starts count the
 * same as chunks pushed after.
 */
#include "ui/ports/fetch.hpp"

#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::runTask;

// The two Set-Cookie lines differ only in case, so they merge into one value joined by a comma and
// a space, in the order added. A header never added reads as nullopt.
TEST(FetchAnswer, HeadersAreFoundWithoutRegardToCase) {
  FetchHeaders headers;
  headers.add("Content-Type", "application/json");
  headers.add("Set-Cookie", "a=1");
  headers.add("set-cookie", "b=2");
  EXPECT_EQ(headers.get("content-type"), "application/json");
  EXPECT_EQ(headers.get("CONTENT-TYPE"), "application/json");
  EXPECT_EQ(headers.get("Set-Cookie"), "a=1, b=2");
  EXPECT_EQ(headers.get("Content-Length"), std::nullopt);
}

TEST(FetchAnswer, OkIsTheTwoHundreds) {
  for (int status : {199, 200, 204, 299, 300, 401, 500}) {
    FetchAnswer answer{status, "", {}, nullptr};
    EXPECT_EQ(answer.ok(), status >= 200 && status <= 299) << status;
  }
}

// nextChunk hands back one pushed chunk exactly as it came, first bytes and all. bytes then joins
// every chunk left, and once the body has ended nextChunk gives nullopt.
TEST(FetchAnswer, TheBodyReadsInChunksThenTheRestWhole) {
  testing::VirtualLoop loop;
  auto body = std::make_shared<testing::StreamedBody>();
  FetchAnswer answer{200, "OK", {}, body};
  body->push("\xEF\xBB\xBF{\"a\":");
  body->push("[1,");
  body->push("2]}");
  body->end();
  EXPECT_EQ(runTask(loop, answer.nextChunk()), "\xEF\xBB\xBF{\"a\":");
  EXPECT_EQ(runTask(loop, answer.bytes(1024)), "[1,2]}");
  EXPECT_EQ(runTask(loop, answer.nextChunk()), std::nullopt);
}

// text leaves out the three bytes the first chunk opens with, unlike nextChunk above, and joins a
// character whose bytes are split across two chunks. json throws nlohmann's parse_error on a body
// that is no JSON. An answer with a null body reads as empty bytes and gives no chunk.
TEST(FetchAnswer, TextAndJson) {
  testing::VirtualLoop loop;
  auto answerWith = [](std::vector<std::string> chunks) {
    auto body = std::make_shared<testing::StreamedBody>();
    for (auto& chunk : chunks) body->push(chunk);
    body->end();
    return FetchAnswer{200, "OK", {}, body};
  };
  // A character cut between two chunks is still one character.
  EXPECT_EQ(runTask(loop, answerWith({"\xEF\xBB\xBFGr\xC3", "\xBC\xC3\x9F\xFF"}).text(1024)),
            "Gr\xC3\xBC\xC3\x9F\xEF\xBF\xBD");
  EXPECT_EQ(runTask(loop, answerWith({"{\"tester\":", " true}"}).json(1024)), (nlohmann::json{{"tester", true}}));
  EXPECT_THROW(runTask(loop, answerWith({"<html>"}).json(1024)), nlohmann::json::parse_error);
  // An answer without a body reads as empty.
  EXPECT_EQ(runTask(loop, FetchAnswer{204, "No Content", {}, nullptr}.bytes(0)), "");
  EXPECT_EQ(runTask(loop, FetchAnswer{304, "Not Modified", {}, nullptr}.nextChunk()), std::nullopt);
}

// Each case reads the same 8-byte body, {"a":1} plus a newline. A limit of 8 passes and 7 fails
// with a message naming the limit, so the bound counts every byte, the newline included, and
// allows a body exactly its size.
TEST(FetchAnswer, AWholeReadStopsAtItsBound) {
  testing::VirtualLoop loop;
  struct Case {
    std::size_t limit;
    std::string message;  // empty: read whole
  };
  const Case cases[] = {
      {8, ""},
      {7, "the answer is larger than 7 bytes"},
      {2048, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    auto body = std::make_shared<testing::StreamedBody>();
    FetchAnswer answer{200, "OK", {}, body};
    // The read starts before any chunk exists, so the Task has to wait for the pushes that follow.
    Task<std::string> whole = answer.bytes(c.limit);
    body->push("{\"a\":");
    body->push("1}\n");
    body->end();
    try {
      EXPECT_EQ(runTask(loop, whole), "{\"a\":1}\n");
      EXPECT_EQ(c.message, "");
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }

  // A body that never ends fails once it passes the bound, with no end needed.
  auto endless = std::make_shared<testing::StreamedBody>();
  // With a 4 MiB limit and 1 MiB pushes, the fifth push at the latest passes the bound. end() is
  // never called, so the Task can finish only by checking the bound as chunks arrive.
  Task<nlohmann::json> json = FetchAnswer{200, "OK", {}, endless}.json(std::size_t{4} << 20);
  for (int i = 0; i < 5 && !json.done(); ++i) {
    endless->push(std::string(std::size_t{1} << 20, ' '));
    // runReady lets the Task take in the chunk just pushed before the loop tests done() again.
    loop.runReady();
  }
  ASSERT_TRUE(json.done());
  EXPECT_THROW(runTask(loop, json), std::runtime_error);
}

}  // namespace
}  // namespace quillmark
