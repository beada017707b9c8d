#include "ui/screens/kit.hpp"

namespace quillmark {

Node icon(std::string_view glyph) {
  std::string_view weight = "ph";
  for (std::string_view suffix : {std::string_view("-fill"), std::string_view("-bold")}) {
    if (glyph.size() > suffix.size() && glyph.ends_with(suffix)) {
      glyph.remove_suffix(suffix.size());
      weight = suffix == "-fill" ? "ph-fill" : "ph-bold";
    }
  }
  return el("i", {{"class", std::string(weight) + " ph-" + std::string(glyph)}, {"aria-hidden", "true"}});
}

Node spinner() { return el("span", {{"class", "spinner"}, {"aria-hidden", "true"}}); }

Node toggle(std::string label, bool on, std::string action, bool disabled) {
  Node button = el("button", {{"type", "button"}, {"class", "toggle"}, {"role", "switch"},
                              {"aria-checked", on ? "true" : "false"}},
                   {el("span", {{"class", "toggle-track"}, {"aria-hidden", "true"}},
                       {el("span", {{"class", "toggle-knob"}})}),
                    el("span", {{"class", "toggle-label"}}, {text(std::move(label))})});
  if (disabled) {
    button.setAttribute("disabled", "");
  } else {
    button.setAttribute("data-action", std::move(action));
    button.setAttribute("data-value", on ? "false" : "true");
  }
  return button;
}

}  // namespace quillmark
