// One server-sent event, as the event stream reader gives it.
#pragma once

#include <optional>
#include <string>

namespace quillmark {

struct StreamEvent {
  // The block's last `event` field, or "message" when it named none.
  std::string event = "message";
  // The block's `data` values joined with line feeds.
  std::string data;
  // The last `id` seen so far on the connection, also in an earlier block;
  // present on every event once any `id` field has been read.
  std::optional<std::string> id;

  bool operator==(const StreamEvent&) const = default;
};

}  // namespace quillmark
