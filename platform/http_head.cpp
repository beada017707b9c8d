/*
 * Parses the header lines of an HTTP answer, one at a time, into an HttpHead. take() strips the
 * line break and checks for a status line first; a status line starts a fresh head and drops the
 * one before. Field lines and folded lines are then added to that head until a blank line. After
 * an interim 1xx (not 101), the blank line waits for the next status line instead, so the head
 * kept is the final one. After the final blank line the reader is complete and ignores every later
 * line.
 */
#include "platform/http_head.hpp"

namespace quillmark {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "HTTP/1.1 404 Not Found", "HTTP/2 200". False for anything else.
bool readStatusLine(std::string_view line, HttpHead& head) {
  if (!line.starts_with("HTTP/")) return false;
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  std::string_view rest = line.substr(space + 1);
  // Exactly three digits must follow the first space, then the end or a space: "HTTP/2 200" gives
  // 200 with an empty reason, "HTTP/1.1 2000 OK" is refused.
  if (rest.size() < 3) return false;
  int status = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return false;
    status = status * 10 + (rest[i] - '0');
  }
  if (rest.size() > 3 && rest[3] != ' ') return false;
  head.status = status;
  head.reason = std::string(trimmed(rest.substr(3)));
  return true;
}

}  // namespace

bool statusHasBody(int status) {
  return status != 101 && status != 103 && status != 204 && status != 205 && status != 304;
}

bool HeadReader::take(std::string_view line) {
  if (complete_) return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  HttpHead next;
  if (readStatusLine(line, next)) {
    // A new status line starts a new head: the one before was interim.
    head_ = std::move(next);
    seenStatus_ = true;
    return false;
  }
  if (!seenStatus_) return false;
  if (line.empty()) {
    // 101 counts as final here, so its blank line completes the head and statusHasBody then marks
    // it bodyless.
    bool interim = head_.status >= 100 && head_.status < 200 && head_.status != 101;
    if (interim) {
      seenStatus_ = false;
      return false;
    }
    head_.hasBody = statusHasBody(head_.status);
    complete_ = true;
    return true;
  }
  if (isBlank(line.front())) {
    // An obsolete folded line continues the value before it.
    if (!head_.headers.empty()) {
      std::string& value = head_.headers.back().second;
      value += ' ';
      value += trimmed(line);
    }
    return false;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  head_.headers.emplace_back(std::string(line.substr(0, colon)),
                             std::string(trimmed(line.substr(colon + 1))));
  return false;
}

}  // namespace quillmark
