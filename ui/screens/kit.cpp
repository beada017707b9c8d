/*
 * Small element builders shared by the screens: an icon, a spinner and a switch-style toggle.
 */
#include "ui/screens/kit.hpp"

#include "ui/screens/glyphs.hpp"

namespace quillmark {

Node icon(std::string_view glyph) {
  GlyphClasses classes = glyphClasses(glyph);
  // For example, "minus-bold" becomes the class "ph-bold ph-minus"; icons are hidden from
  // assistive technology.
  return el("i", {{"class", std::string(classes.weight) + " ph-" + std::string(classes.name)}, {"aria-hidden", "true"}});
}

Node spinner() { return el("span", {{"class", "spinner"}, {"aria-hidden", "true"}}); }

Node toggle(std::string label, bool on, std::string action, bool disabled) {
  Node button = el("button", {{"type", "button"}, {"class", "toggle"}, {"role", "switch"},
                              {"aria-checked", on ? "true" : "false"}},
                   {el("span", {{"class", "toggle-track"}, {"aria-hidden", "true"}},
                       {el("span", {{"class", "toggle-knob"}})}),
                    el("span", {{"class", "toggle-label"}}, {text(std::move(label))})});
  // A disabled toggle gets no action, so it sends nothing. An enabled one sends the opposite of
  // its state as its value, "false" when it is on.
  if (disabled) {
    button.setAttribute("disabled", "");
  } else {
    button.setAttribute("data-action", std::move(action));
    button.setAttribute("data-value", on ? "false" : "true");
  }
  return button;
}

}  // namespace quillmark
