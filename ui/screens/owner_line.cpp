#include "ui/screens/owner_line.hpp"

#include "ui/savedvars/character_labels.hpp"
#include "ui/screens/class_badge.hpp"
#include "ui/text/number_text.hpp"

namespace quillmark {

Node OwnerLine::render(RenderContext& context) {
  std::optional<CharacterRecord> character = ownerCharacter(owner_);
  Node line = el("app-owner-line");
  if (owner_.kind) {
    ClassBadge badge(*owner_.kind, character);
    line.append(context.child("badge", badge));
  }
  Node who = el("span", {{"class", "who"}});
  if (!character) {
    who.append(el("span", {{"class", "name"}}, {text(owner_.label)}));
    return line.append(std::move(who));
  }
  who.append(el("span", {{"class", "name"}}, {text(character->name)}));
  if (character->realm) {
    who.append(el("span", {{"class", "realm"}}, {text(" (" + *character->realm + ")")}));
  }
  if (character->level) {
    who.append(el("span", {{"class", "level"}}, {text("Level " + numberText(*character->level))}));
  }
  return line.append(std::move(who));
}

}  // namespace quillmark
