// EventStreamParser: the bytes of a server-sent event stream into events, as
// they arrive. Bytes are decoded as UTF-8 across pieces; a line ends at CR LF,
// a lone CR or a lone LF, also when a CR LF is cut between pieces; a line that
// begins with ":" is a comment; an empty line ends a block, which becomes an
// event when it had data or a non-empty event name. An unfinished line or
// block is simply never given out. An `id` holding a NUL is ignored, as
// browsers do: it could never be sent back in a request header.
//
// The stream comes from outside and need never end, so what one line and one
// block's data may hold is bounded: past a bound the parser fails with
// NetworkError, and the stream counts as a dropped connection.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/service/stream_event.hpp"
#include "ui/text/utf8_text.hpp"

namespace quillmark {

class EventStreamParser {
 public:
  // The longest line, and the most data one block may join, in bytes of text.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;
  static constexpr std::size_t kMaxDataBytes = 256 * 1024;

  // Takes the next piece of the stream; its events come from next().
  void feed(std::string_view bytes);

  // The next complete event of what was fed, or none until more is fed.
  // Throws NetworkError when a line or a block's data passes its bound.
  std::optional<StreamEvent> next();

 private:
  void takeField(std::string_view line);

  Utf8Decoder decoder_;
  std::string text_;      // decoded text not parsed yet, from `parsed_` on
  std::size_t parsed_ = 0;
  std::size_t searched_ = 0;  // no line end lies before this
  bool afterCr_ = false;  // a LF that comes next ends no further line
  std::string event_;
  std::string data_;
  bool hasData_ = false;
  std::optional<std::string> id_;
};

}  // namespace quillmark
