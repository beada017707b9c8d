#include "ui/ports/fetch.hpp"

#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::runTask;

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

TEST(FetchAnswer, TheBodyReadsInChunksThenTheRestWhole) {
  testing::VirtualLoop loop;
  auto body = std::make_shared<testing::StreamedBody>();
  FetchAnswer answer{200, "OK", {}, body};
  body->push("\xEF\xBB\xBF{\"a\":");
  body->push("[1,");
  body->push("2]}");
  body->end();
  EXPECT_EQ(runTask(loop, answer.nextChunk()), "\xEF\xBB\xBF{\"a\":");
  EXPECT_EQ(runTask(loop, answer.bytes()), "[1,2]}");
  EXPECT_EQ(runTask(loop, answer.nextChunk()), std::nullopt);
}

TEST(FetchAnswer, TextAndJson) {
  testing::VirtualLoop loop;
  auto answerWith = [](std::vector<std::string> chunks) {
    auto body = std::make_shared<testing::StreamedBody>();
    for (auto& chunk : chunks) body->push(chunk);
    body->end();
    return FetchAnswer{200, "OK", {}, body};
  };
  // A character cut between two chunks is still one character.
  EXPECT_EQ(runTask(loop, answerWith({"\xEF\xBB\xBFGr\xC3", "\xBC\xC3\x9F\xFF"}).text()),
            "Gr\xC3\xBC\xC3\x9F\xEF\xBF\xBD");
  EXPECT_EQ(runTask(loop, answerWith({"{\"tester\":", " true}"}).json()), (nlohmann::json{{"tester", true}}));
  EXPECT_THROW(runTask(loop, answerWith({"<html>"}).json()), nlohmann::json::parse_error);
  // An answer without a body reads as empty.
  EXPECT_EQ(runTask(loop, FetchAnswer{204, "No Content", {}, nullptr}.bytes()), "");
  EXPECT_EQ(runTask(loop, FetchAnswer{304, "Not Modified", {}, nullptr}.nextChunk()), std::nullopt);
}

}  // namespace
}  // namespace quillmark
