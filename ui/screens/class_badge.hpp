// <app-class-badge>: a small round badge for whose saved data something is.
// For a character it shows the specialisation's picture, else the class's,
// else the class glyph (a picture that fails to load is not tried again on the
// page, by any badge); for the account, the gold account glyph, hidden from
// assistive technology since the name beside it says it.
#pragma once

#include "ui/savedvars/character.hpp"
#include "ui/savedvars/owner.hpp"
#include "ui/screens/component.hpp"

#include <optional>

namespace quillmark {

class ClassBadge final : public Component {
 public:
  explicit ClassBadge(OwnerKind kind = OwnerKind::Character,
                      std::optional<CharacterRecord> character = std::nullopt)
      : kind_(kind), character_(std::move(character)) {}
  Node render(RenderContext& context) override;

 private:
  OwnerKind kind_;
  std::optional<CharacterRecord> character_;
};

}  // namespace quillmark
