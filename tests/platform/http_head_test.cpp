/*
 * Feeds HeadReader header lines one at a time, each with its line ending, the way libcurl's header
 * callback hands them over, and checks the head it keeps. take returns true only for the blank
 * line that closes the final head. Interim 1xx heads are skipped along with their headers, except
 * 101, which is final. Lines that come after a complete head change nothing.
 */
#include "platform/http_head.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

// One case: the lines in order, and the status, reason, headers and body flag expected from them.
struct HeadCase {
  const char* what;
  std::vector<std::string> lines;
  int status;
  std::string reason;
  HttpHeaderList headers;
  bool hasBody;
};

TEST(HeadReader, ReadsTheFinalAnswersHeadFromTheLinesCurlHandsOver) {
  // Lines may end in CRLF or in a bare LF, as the 205 case shows. A 101 head and 204, 205 and 304
  // heads are marked as having no body.
  const HeadCase cases[] = {
      {"reason phrase from the status line",
       {"HTTP/1.1 404 Not Found\r\n", "Content-Type: text/plain\r\n", "\r\n"},
       404, "Not Found", {{"Content-Type", "text/plain"}}, true},
      {"HTTP/2 has no reason phrase",
       {"HTTP/2 200 \r\n", "content-length: 3\r\n", "\r\n"},
       200, "", {{"content-length", "3"}}, true},
      {"a reason of several words, outer blanks trimmed",
       {"HTTP/1.0 503 Service  Unavailable  \r\n", "\r\n"},
       503, "Service  Unavailable", {}, true},
      {"interim answers are skipped with their headers",
       {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 103 Early Hints\r\n",
        "Link: </a.css>\r\n", "\r\n", "HTTP/1.1 201 Created\r\n", "Location: /x\r\n", "\r\n"},
       201, "Created", {{"Location", "/x"}}, true},
      {"101 is final and has no body",
       {"HTTP/1.1 101 Switching Protocols\r\n", "Upgrade: websocket\r\n", "\r\n"},
       101, "Switching Protocols", {{"Upgrade", "websocket"}}, false},
      {"204 has no body", {"HTTP/1.1 204 No Content\r\n", "\r\n"}, 204, "No Content", {}, false},
      {"205 has no body", {"HTTP/1.1 205 Reset Content\n", "\n"}, 205, "Reset Content", {}, false},
      {"304 has no body",
       {"HTTP/1.1 304 Not Modified\r\n", "\r\n"}, 304, "Not Modified", {}, false},
      {"values trimmed, folded lines joined, repeated names kept",
       {"HTTP/1.1 200 OK\r\n", "X-A:   v  \r\n", "X-Long: a\r\n", "\t b\r\n", "Set-Cookie: 1\r\n",
        "Set-Cookie: 2\r\n", "\r\n"},
       200, "OK",
       {{"X-A", "v"}, {"X-Long", "a b"}, {"Set-Cookie", "1"}, {"Set-Cookie", "2"}}, true},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.what);
    HeadReader reader;
    int completions = 0;
    // Counting true results checks that exactly one line reports completion, even when interim
    // heads close earlier on their own blank lines.
    for (const std::string& line : c.lines) completions += reader.take(line) ? 1 : 0;
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(reader.complete());
    EXPECT_EQ(reader.head().status, c.status);
    EXPECT_EQ(reader.head().reason, c.reason);
    EXPECT_EQ(reader.head().headers, c.headers);
    EXPECT_EQ(reader.head().hasBody, c.hasBody);
  }
}

TEST(HeadReader, TrailersAfterTheHeadChangeNothing) {
  HeadReader reader;
  // The results are ignored here; the third line completes the head.
  for (const char* line : {"HTTP/1.1 200 OK\r\n", "Trailer: X-Sum\r\n", "\r\n"}) reader.take(line);
  // Trailer lines after completion return false and are not added to the headers.
  EXPECT_FALSE(reader.take("X-Sum: 42\r\n"));
  EXPECT_FALSE(reader.take("\r\n"));
  EXPECT_EQ(reader.head().headers, (HttpHeaderList{{"Trailer", "X-Sum"}}));
}

TEST(HeadReader, AHeadIsNotCompleteBeforeItsBlankLine) {
  HeadReader reader;
  EXPECT_FALSE(reader.take("HTTP/1.1 200 OK\r\n"));
  EXPECT_FALSE(reader.take("Content-Length: 0\r\n"));
  EXPECT_FALSE(reader.complete());
  // A malformed status line is dropped. It neither replaces the status nor is kept as a header, so
  // the blank line still completes the 200 head.
  EXPECT_FALSE(reader.take("HTTP/1.1 2x0 Broken\r\n"));  // not a status line: no header either
  EXPECT_TRUE(reader.take("\r\n"));
  EXPECT_EQ(reader.head().status, 200);
}

}  // namespace
}  // namespace quillmark
