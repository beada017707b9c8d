#include "ui/screens/owner_line.hpp"

#include "ui/savedvars/character_labels.hpp"
#include "ui/screens/class_badge.hpp"
#include "ui/screens/parts.hpp"
#include "ui/text/number_text.hpp"

namespace quillmark {

Node OwnerLine::render(RenderContext& context) {
  std::optional<CharacterRecord> character = ownerCharacter(owner_);
  Node line = el("app-owner-line");
  if (owner_.kind) {
    ClassBadge badge(*owner_.kind, character);
    line.append(context.child("badge", badge));
  }
  // Names and realms come from the game, in any script: each is isolated, so
  // neither reorders the parentheses and the level beside it.
  Node who = el("span", {{"class", "who"}});
  if (!character) {
    who.append(isolated(owner_.label, "name"));
    return line.append(std::move(who));
  }
  who.append(isolated(character->name, "name"));
  if (character->realm) {
    who.append(el("span", {{"class", "realm"}}, {text(" ("), isolated(*character->realm), text(")")}));
  }
  if (character->level) {
    // The space is for assistive technology, which reads the text as one.
    who.append(text(" "));
    who.append(el("span", {{"class", "level"}}, {text("Level " + numberText(*character->level))}));
  }
  return line.append(std::move(who));
}

}  // namespace quillmark
