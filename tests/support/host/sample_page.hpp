// A sample of the page for pictures of its look: the title bar over a panel of
// owner lines, one of each kind (the account, a character of every class with
// and without specialisation and level, one whose class is not known yet, a
// file of no owner, and a quiet line). The actions must outlive it.
#pragma once

#include "ui/screens/component.hpp"
#include "ui/screens/title_bar.hpp"
#include "ui/savedvars/owner.hpp"

#include <vector>

namespace quillmark::testing {

class SamplePage final : public Component {
 public:
  explicit SamplePage(TitleBarActions& actions);
  Node render(RenderContext& context) override;

 private:
  TitleBar bar_;
  std::vector<OwnerRecord> owners_;
};

}  // namespace quillmark::testing
