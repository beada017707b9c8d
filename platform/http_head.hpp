// The head of an HTTP answer (status, reason phrase, header fields) and the
// reader that assembles it from the lines libcurl's header callback hands over.
// libcurl keeps no reason phrase of its own, so it is taken from the status line;
// an HTTP/2 status line has none, and the reason is then empty. Interim answers
// (1xx other than 101) are skipped: the head is the final answer's.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmark {

// Header fields in the order they came, names as the peer spelled them.
using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpHead {
  int status = 0;
  std::string reason;
  HttpHeaderList headers;
  // False for the statuses that never carry a body: 101, 103, 204, 205, 304.
  bool hasBody = true;
};

bool statusHasBody(int status);

class HeadReader {
 public:
  // Takes one line, its line break included or not. Gives true for the line that
  // completes the final head, and false for every other, trailers included.
  bool take(std::string_view line);

  bool complete() const { return complete_; }
  const HttpHead& head() const { return head_; }

 private:
  HttpHead head_;
  bool seenStatus_ = false;
  bool complete_ = false;
};

}  // namespace quillmark
