#include "ui/service/event_stream_parser.hpp"

#include <algorithm>

#include "ui/service/errors.hpp"

namespace quillmark {

void EventStreamParser::feed(std::string_view bytes) {
  if (parsed_ > 0) {
    text_.erase(0, parsed_);
    searched_ = std::max(searched_, parsed_) - parsed_;
    parsed_ = 0;
  }
  text_ += decoder_.decode(bytes);
}

std::optional<StreamEvent> EventStreamParser::next() {
  for (;;) {
    if (afterCr_ && parsed_ < text_.size()) {
      afterCr_ = false;
      if (text_[parsed_] == '\n') ++parsed_;
    }
    // Where the last search stopped, so that a long line fed in small pieces
    // is searched once.
    const std::size_t end = text_.find_first_of("\r\n", std::max(parsed_, searched_));
    const std::size_t lineEnd = end == std::string::npos ? text_.size() : end;
    if (lineEnd - parsed_ > kMaxLineBytes) {
      throw NetworkError("The event stream sent a line longer than " +
                         std::to_string(kMaxLineBytes) + " bytes.");
    }
    if (end == std::string::npos) {
      searched_ = text_.size();
      return std::nullopt;
    }
    const std::string_view line(text_.data() + parsed_, end - parsed_);
    afterCr_ = text_[end] == '\r';
    parsed_ = end + 1;
    if (line.empty()) {
      if (!hasData_ && event_.empty()) continue;
      StreamEvent event{event_.empty() ? "message" : std::move(event_), std::move(data_), id_};
      event_.clear();
      data_.clear();
      hasData_ = false;
      return event;
    }
    if (line.front() != ':') takeField(line);
  }
}

void EventStreamParser::takeField(std::string_view line) {
  const std::size_t colon = line.find(':');
  const std::string_view name = line.substr(0, colon);
  std::string_view value;
  if (colon != std::string_view::npos) {
    value = line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
  }
  if (name == "event") {
    event_ = value;
  } else if (name == "data") {
    if (data_.size() + (hasData_ ? 1 : 0) + value.size() > kMaxDataBytes) {
      throw NetworkError("The event stream sent an event with more than " +
                         std::to_string(kMaxDataBytes) + " bytes of data.");
    }
    if (hasData_) data_ += '\n';
    data_ += value;
    hasData_ = true;
  } else if (name == "id") {
    // An id goes back in a request header, where a NUL cannot stand: such an
    // id would make every reconnect fail, so it is not taken.
    if (value.find('\0') == std::string_view::npos) id_ = value;
  }
}

}  // namespace quillmark
