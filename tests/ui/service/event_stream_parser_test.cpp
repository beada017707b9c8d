/*
 * Checks EventStreamParser on stream texts cut in many ways. Each case must give the same events
 * and no failure whether its text comes whole, a byte at a time, or split in two at every offset.
 * A second test pushes lines and blocks to and past the parser's line and data bounds, fed whole
 * and in 16 KiB pieces, and checks the event count and the NetworkError message. Both tests go
 * through parse, which drains every ready event after each piece, so an event split across pieces
 * must still come out exactly once.
 */
#include "ui/service/event_stream_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/service/errors.hpp"
#include "ui/text/coding.hpp"

namespace quillmark {

// Lets gtest show a StreamEvent in failure output as its name, its quoted data, and its id, or "no
// id" when the id is absent.
void PrintTo(const StreamEvent& event, std::ostream* out) {
  *out << "{" << event.event << ", \"" << event.data << "\", "
       << (event.id ? "id \"" + *event.id + "\"" : std::string("no id")) << "}";
}

namespace {

using namespace std::string_literals;
using Events = std::vector<StreamEvent>;

// What one run of parse ends with: the events read before any failure, plus the failure's message.
// An empty failure means no NetworkError was thrown.
struct Parsed {
  Events events;
  std::string failure;  // the NetworkError's message, if one ended it
};

// Feeds each piece, then takes events with next() until it returns none, so an event is read as
// soon as the piece that ends its block arrives. Only a NetworkError is caught: the events read
// before it stay in the result, and any other exception leaves the test.
Parsed parse(const std::vector<std::string_view>& pieces) {
  EventStreamParser parser;
  Parsed parsed;
  try {
    for (std::string_view piece : pieces) {
      parser.feed(piece);
      while (std::optional<StreamEvent> event = parser.next()) parsed.events.push_back(*event);
    }
  } catch (const NetworkError& error) {
    parsed.failure = error.what();
  }
  return parsed;
}

// The stream fed whole, one byte at a time, and cut in two at every place.
std::vector<std::vector<std::string_view>> cutsOf(std::string_view stream) {
  // Every view points into stream, so the stream must outlive the cuts. A stream of n bytes gives
  // n + 1 cuts: for "ab" they are {"ab"}, {"a","b"}, and {"a","b"} again from the one inner cut.
  std::vector<std::vector<std::string_view>> cuts{{stream}};
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < stream.size(); ++i) bytes.push_back(stream.substr(i, 1));
  cuts.push_back(bytes);
  for (std::size_t at = 1; at < stream.size(); ++at) {
    cuts.push_back({stream.substr(0, at), stream.substr(at)});
  }
  return cuts;
}

// Events without an event field come out named "message", and this helper fills that name in.
StreamEvent message(std::string data, std::optional<std::string> id = std::nullopt) {
  return StreamEvent{"message", std::move(data), std::move(id)};
}

TEST(EventStreamParser, ReadsBlocksIntoEventsHoweverTheBytesAreCut) {
  struct Case {
    const char* what;
    std::string stream;
    Events events;
  };
  const Case cases[] = {
      {"a named event with data", "event: release\ndata: {\"v\":1}\n\n",
       {{"release", "{\"v\":1}", std::nullopt}}},
      {"an event line alone gives empty data", "event: device\n\n", {{"device", "", std::nullopt}}},
      {"an empty event name counts as none", "event:\ndata: x\n\nevent:\n\n", {message("x")}},
      {"the last event name wins", "event: a\nevent: b\ndata\n\n", {{"b", "", std::nullopt}}},
      {"data lines join with line feeds", "data: a\ndata: b\n\n", {message("a\nb")}},
      {"a data line without a colon adds an empty line", "data\ndata\ndata: z\n\n",
       {message("\n\nz")}},
      {"one blank after the colon is removed, only one",
       "data:x\n\ndata: x\n\ndata:  x\n\ndata: a: b\n\n",
       {message("x"), message("x"), message(" x"), message("a: b")}},
      {"CR, LF and CR LF end lines alike, also mixed",
       "data: a\r\rdata: b\r\n\r\ndata: c\n\ndata: d\r\ndata: e\n\r",
       {message("a"), message("b"), message("c"), message("d\ne")}},
      {"comments and empty blocks give nothing", ":keep-alive\n\n\n\r\n: x\ndata: y\n\n",
       {message("y")}},
      {"other fields are ignored", "retry: 10\nfoo: bar\nData: no\n data: no\n\nretry: 1\ndata: x\n\n",
       {message("x")}},
      {"an id stays for the later events of the connection",
       "id: 7\ndata: a\n\ndata: b\n\nid: 8\n\ndata: c\n\n",
       {message("a", "7"), message("b", "7"), message("c", "8")}},
      {"an id without a value is the empty text", "id: 7\ndata: a\n\nid\ndata: b\n\n",
       {message("a", "7"), message("b", "")}},
      {"an id holding a NUL is not taken", "id: 1\n\nid: a\0b\ndata: x\n\n"s,
       {message("x", "1")}},
      {"an unfinished block is dropped at the end", "data: x\n\ndata: y\n", {message("x")}},
      {"an unfinished line is dropped at the end", "data: x\n\ndata: y", {message("x")}},
      {"a byte-order mark at the very start is dropped", "\xEF\xBB\xBF" "data: x\n\n",
       {message("x")}},
      {"one later in the stream is text",
       "data: x\n\n\xEF\xBB\xBF" "data: lost\n\ndata: \xEF\xBB\xBF\n\n",
       {message("x"), message("\xEF\xBB\xBF")}},
      {"multi-byte characters", "data: Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8E\xAE\n\n",
       {message("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8E\xAE")}},
      {"invalid bytes become U+FFFD and NUL stays",
       "data: \xFF\0z\xE2\x82\n\n"s,
       {message("\xEF\xBF\xBD\0z\xEF\xBF\xBD"s)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& pieces : cutsOf(c.stream)) {
      Parsed parsed = parse(pieces);
      // ASSERT ends the whole test at the first cut that differs. The message shows the piece
      // count and the first piece in base64, since the streams hold CR, NUL and non-text bytes.
      ASSERT_EQ(parsed.events, c.events) << pieces.size() << " pieces, first "
                                         << base64Encode(pieces.front());
      EXPECT_EQ(parsed.failure, "");
    }
  }
}

TEST(EventStreamParser, ALineOrABlockPastItsBoundDropsTheStream) {
  const std::size_t maxLine = EventStreamParser::kMaxLineBytes;
  const std::size_t maxData = EventStreamParser::kMaxDataBytes;
  const std::string lineMessage =
      "The event stream sent a line longer than " + std::to_string(maxLine) + " bytes.";
  const std::string dataMessage = "The event stream sent an event with more than " +
                                  std::to_string(maxData) + " bytes of data.";
  // Empty data lines still join with a line end each: more of them than the data
  // bound allows bytes.
  const std::size_t manyLines = maxData + maxData / 8;
  // With maxData of 1024, manyLines is 1152. The empty data lines then join with 1151 line feeds,
  // which alone pass the bound although no line adds any text.
  std::string manyDataLines;
  for (std::size_t i = 0; i < manyLines; ++i) manyDataLines += "data\n";
  std::string manyOtherFields;
  // Alternating retry and event fields add nothing to the data, so a block of as many lines stays
  // within the bound and gives one event.
  for (std::size_t i = 0; i < manyLines; ++i) manyOtherFields += i % 2 ? "event: x\n" : "retry: 1\n";
  // The six bytes of "data: " plus maxLine - 6 x's make a line exactly maxLine bytes long before
  // its line end.
  const std::string atBound = "data: " + std::string(maxLine - 6, 'x');
  // Data lines that join to exactly the bound.
  std::string fullData;
  // Each data line after the first costs one joining line feed. With maxData of 130000, the values
  // run 60000, then 1 + 60000, then 1 + 9998, adding to exactly 130000. Each line stays at 60006
  // bytes or fewer, under the 65536-byte line bound that the read test's message names.
  for (std::size_t left = maxData; left > 0;) {
    const std::size_t joiner = fullData.empty() ? 0 : 1;
    const std::size_t length = std::min<std::size_t>(60'000, left - joiner);
    fullData += "data: " + std::string(length, 'a') + "\n";
    left -= joiner + length;
  }

  struct Case {
    const char* what;
    std::string stream;
    std::size_t events;
    std::string failure;
  };
  // One more empty data line adds one line feed, which passes the data bound before any event is
  // given. A comment of maxLine spaces after its colon is maxLine + 1 bytes long. An unended line
  // fails once it passes the bound, after the event that came before it.
  const Case cases[] = {
      {"a line at the bound", "data: a\n\n" + atBound + "\n\n", 2, ""},
      {"a line one byte past it, ended", "data: a\n\n" + atBound + "y\n\n", 1, lineMessage},
      {"a line that never ends", "data: a\n\n" + atBound + std::string(1 << 20, 'y'), 1,
       lineMessage},
      {"a comment is a line too", ":" + std::string(maxLine, ' ') + "\n", 0, lineMessage},
      {"a block's data at the bound", fullData + "\n", 1, ""},
      {"one more data line", fullData + "data\n\n", 0, dataMessage},
      {"more empty data lines than the bound has bytes", manyDataLines + "\n", 0, dataMessage},
      {"as many fields that hold nothing", manyOtherFields + "\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string_view stream = c.stream;
    // Whole, and in the 16 KiB pieces a transfer comes in.
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < stream.size(); at += 16 * 1024) {
      pieces.push_back(stream.substr(at, 16 * 1024));
    }
    for (const auto& cut : {std::vector<std::string_view>{stream}, pieces}) {
      Parsed parsed = parse(cut);
      EXPECT_EQ(parsed.events.size(), c.events);
      EXPECT_EQ(parsed.failure, c.failure);
    }
  }
}

}  // namespace
}  // namespace quillmark
