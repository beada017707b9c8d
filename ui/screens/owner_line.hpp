// <app-owner-line>: one owner record of the upload status in one row, its
// class badge (when the owner has a kind) and its name block: the character's
// name, realm and level, or the owner's label. A parent that adds the class
// "quiet" to the rendered element greys the name block; the badge stays.
#pragma once

#include "ui/savedvars/owner.hpp"
#include "ui/screens/component.hpp"

namespace quillmark {

class OwnerLine final : public Component {
 public:
  explicit OwnerLine(OwnerRecord owner) : owner_(std::move(owner)) {}
  Node render(RenderContext& context) override;

 private:
  OwnerRecord owner_;
};

}  // namespace quillmark
