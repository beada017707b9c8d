// What the page runtime (ui/assets/main.js) posts over the bridge, one JSON
// object per message:
//   {"event": "ready"}    the runtime has started and waits for its first render
//   {"event": "online"}   the network came back
//   {"event": "visible"}  the page became visible
//   {"action": id, "value": text}
//                         an event of an element: a click on one with
//                         data-action (value: its data-value), a choice in a
//                         <select> with data-action (value: the option's
//                         value), or a picture
//                         with data-error-action that failed to load (value:
//                         its data-value)
// The host answers by calling window.quillmark.render(html) with the HTML of
// one <app-root> element (Screen).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

struct PageMessage {
  enum class Kind { Ready, Online, Visible, Action };
  Kind kind = Kind::Action;
  std::string action;  // Action only
  std::string value;   // Action only; empty when the page sent none

  friend bool operator==(const PageMessage&, const PageMessage&) = default;
};

// None for text that is no such message (not JSON, an unknown event, an
// action that is not a non-empty text, a value that is not a text).
std::optional<PageMessage> parsePageMessage(std::string_view text);

}  // namespace quillmark
