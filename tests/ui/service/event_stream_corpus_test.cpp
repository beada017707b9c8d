// Replays the event stream fuzzer's kept inputs: each reads the same whole and
// cut into short pieces at seeded places (a byte at times), stays within the
// bounds, and leaves the connection closed. The fuzzer tries other cuts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/service/errors.hpp"
#include "ui/service/event_stream_parser.hpp"
#include "ui/service/read_event_stream.hpp"

namespace quillmark {
namespace {

struct Read {
  std::vector<StreamEvent> events;
  std::string failure;
  bool operator==(const Read&) const = default;
};

// Reads `bytes` in pieces of the sizes `pieceSize` gives in turn.
Read readInPieces(testing::VirtualLoop& loop, std::string_view bytes,
                  const std::function<std::size_t()>& pieceSize) {
  auto body = std::make_shared<testing::StreamedBody>();
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t size = pieceSize();
    body->push(std::string(bytes.substr(at, size)));
    at += size;
  }
  body->end();
  Read read;
  CancelSource connection;
  Task<void> reading = readEventStream(
      FetchAnswer{200, "OK", {}, body}, [] {},
      [&read](const StreamEvent& event) {
        read.events.push_back(event);
        return true;
      },
      connection);
  try {
    testing::runTask(loop, reading);
  } catch (const NetworkError& error) {
    read.failure = error.what();
  }
  EXPECT_TRUE(connection.cancelled());
  return read;
}

TEST(EventStreamCorpus, EveryKeptInputReadsTheSameHoweverItIsCut) {
  const std::filesystem::path corpus =
      std::filesystem::path(QUILLMARK_SOURCE_DIR) / "fuzz/corpus/event_stream";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  testing::VirtualLoop loop;
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = testing::readAll(entry.path());
    any = true;
    std::mt19937 random(7);  // the same cuts for a file whatever the order of the folder
    const Read whole = readInPieces(loop, bytes, [&] { return bytes.size() + 1; });
    ASSERT_EQ(readInPieces(loop, bytes, [&] { return 1 + random() % 48; }), whole);
    for (const StreamEvent& event : whole.events) {
      EXPECT_LE(event.data.size(), EventStreamParser::kMaxDataBytes);
      EXPECT_LE(event.event.size(), EventStreamParser::kMaxLineBytes);
    }
  }
  EXPECT_TRUE(any) << "the corpus is empty";
}

}  // namespace
}  // namespace quillmark
