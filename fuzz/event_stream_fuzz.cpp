// Reads arbitrary bytes as an event stream through readEventStream, once whole
// and once cut into pieces at places the input chooses (its first eight bytes
// seed the cuts). The events, and whether a bound ended the stream, must not
// depend on the cuts; every text given out is valid UTF-8 within the bounds;
// and the connection is always closed at the end. The body hands out finished
// tasks, so the reading runs to its end within the call, without a loop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/service/errors.hpp"
#include "ui/service/event_stream_parser.hpp"
#include "ui/service/read_event_stream.hpp"
#include "ui/text/utf8_text.hpp"

namespace {

using namespace quillmark;

void check(bool condition) {
  if (!condition) std::abort();
}

class Pieces final : public FetchBody {
 public:
  explicit Pieces(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}

  Task<std::optional<std::string>> next() override {
    if (next_ == pieces_.size()) return readyTask(std::optional<std::string>());
    return readyTask(std::optional<std::string>(pieces_[next_++]));
  }

 private:
  std::vector<std::string_view> pieces_;
  std::size_t next_ = 0;
};

struct Read {
  std::vector<StreamEvent> events;
  std::optional<std::string> bound;  // the NetworkError of a bound passed
  bool operator==(const Read&) const = default;
};

Task<void> settle(Task<void> reading, Read& read) {
  try {
    co_await reading;
  } catch (const NetworkError& error) {
    read.bound = error.what();
  } catch (...) {
    std::abort();
  }
}

Read readAll(std::vector<std::string_view> pieces) {
  Read read;
  CancelSource connection;
  FetchAnswer answer{200, "OK", {}, std::make_shared<Pieces>(std::move(pieces))};
  Task<void> reading = readEventStream(
      answer, [] {},
      [&read](const StreamEvent& event) {
        read.events.push_back(event);
        return true;
      },
      connection);
  check(reading.done());
  settle(reading, read).detach();
  check(connection.cancelled());
  return read;
}

void checkText(const std::string& text, std::size_t bound) {
  check(text.size() <= bound);
  // Decoding never changes valid UTF-8; a guard byte keeps a leading mark in place.
  const std::string guarded = "." + text;
  check(decodeUtf8Text(guarded) == guarded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t seed = 0;
  const std::size_t seedSize = std::min<std::size_t>(size, sizeof seed);
  std::memcpy(&seed, data, seedSize);
  const std::string_view stream(reinterpret_cast<const char*>(data) + seedSize, size - seedSize);

  // Piece lengths from 1 to 16 bytes, now and then a longer one.
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < stream.size();) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const std::size_t bits = seed >> 56;
    const std::size_t length = bits < 240 ? 1 + bits % 16 : 1 + (seed >> 32) % 4096;
    pieces.push_back(stream.substr(at, length));
    at += pieces.back().size();
  }

  const Read whole = readAll({stream});
  check(readAll(pieces) == whole);
  for (const StreamEvent& event : whole.events) {
    checkText(event.event, EventStreamParser::kMaxLineBytes);
    checkText(event.data, EventStreamParser::kMaxDataBytes);
    if (event.id) checkText(*event.id, EventStreamParser::kMaxLineBytes);
  }
  return 0;
}
