#include "ui/screens/parts.hpp"

#include "ui/screens/kit.hpp"

#include <utility>

namespace quillmark {

Node button(std::string classes, std::vector<Node> content, std::string action, bool disabled) {
  Node made = el("button", {{"type", "button"}, {"class", classes.empty() ? "btn" : "btn " + classes}},
                 std::move(content));
  // Unavailable rather than disabled: a button that turns unavailable under
  // the keyboard's focus (Next, Check now) keeps it, where a disabled one
  // drops it to the page.
  if (disabled) {
    made.setAttribute("aria-disabled", "true");
  } else {
    made.setAttribute("data-action", std::move(action));
  }
  return made;
}

Node note(std::string classes, std::string role, std::string glyph, std::vector<Node> title,
          std::vector<Node> body) {
  Node made = el("div", {{"class", std::move(classes)}});
  if (!role.empty()) made.setAttribute("role", std::move(role));
  made.append(icon(glyph));
  Node content = el("div", {{"class", "note-body"}}, {el("p", {{"class", "note-title"}}, std::move(title))});
  for (Node& part : body) content.append(std::move(part));
  return made.append(std::move(content));
}

Node progressBar(std::optional<int> percent) {
  Node bar = el("div", {{"class", percent ? "xp" : "xp busy"}, {"aria-hidden", "true"}});
  // The theme fills the bar to --xp-fill.
  if (percent) bar.setAttribute("style", "--xp-fill: " + std::to_string(*percent) + "%");
  return bar;
}

Node isolated(std::string content, std::string classes) {
  Node made = el("bdi", {}, {text(std::move(content))});
  if (!classes.empty()) made.setAttribute("class", std::move(classes));
  return made;
}

}  // namespace quillmark
