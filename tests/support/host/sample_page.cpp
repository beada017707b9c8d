/*
 * A fixed set of owners and the page that lists them, for tests: the account, one character per
 * row of the class table, one more character with only a level, and a last plain owner. render()
 * gives each owner its own OwnerLine under the child key "owner-<index>", inside the title bar's
 * page frame.
 */
#include "tests/support/host/sample_page.hpp"

#include "ui/savedvars/character_classes.hpp"
#include "ui/screens/owner_line.hpp"

#include <string>

namespace quillmark::testing {

namespace {

std::vector<OwnerRecord> sampleOwners() {
  std::vector<OwnerRecord> owners{{.kind = OwnerKind::Account, .label = "Account"}};
  // Indexed by class position, so the class table must have no more rows than these nine names.
  const char* names[] = {"Brannoc", "Ysolde", "Fenrick", "Tamsin", "Aldous", "Kesh", "Mirela", "Oswin", "Thessaly"};
  int i = 0;
  for (const CharacterClass& cls : classTable()) {
    CharacterRecord character{.name = names[i], .realm = "Stonemoor", .classToken = std::string(cls.token)};
    // Only even positions get a level: position 0 gives 6, 2 gives 18, 4 gives 30.
    if (i % 2 == 0) character.level = 6 + 6 * i;
    // Positions where i % 3 is 2 (2, 5, 8) have no spec; the others take tree 0 or 1 of their
    // class.
    if (i % 3 != 2) character.spec = std::string(cls.trees[static_cast<std::size_t>(i % 3)].name);
    owners.push_back({.kind = OwnerKind::Character, .label = names[i], .character = character});
    ++i;
  }
  owners.push_back({.kind = OwnerKind::Character,
                    .label = "Wren-Stonemoor",
                    .character = CharacterRecord{.name = "Wren", .realm = "Stonemoor", .level = 7}});
  owners.push_back({.label = "Saved variables"});
  return owners;
}

}  // namespace

SamplePage::SamplePage(TitleBarActions& actions) : bar_(actions), owners_(sampleOwners()) {}

Node SamplePage::render(RenderContext& context) {
  Node list = el("ul", {{"style", "list-style: none; margin: 0; padding: 0; display: grid; gap: .55rem"}});
  for (std::size_t i = 0; i < owners_.size(); ++i) {
    OwnerLine line(owners_[i]);
    Node rendered = context.child("owner-" + std::to_string(i), line);
    // The list ends with the last class, the extra character and the plain owner, so i + 3 == size
    // picks the last class: with nine classes the size is 12 and i is 9.
    if (i + 3 == owners_.size()) rendered.addClass("quiet");  // the last class's line
    list.append(el("li", {}, {std::move(rendered)}));
  }
  return el("app-root", {},
            {context.child("title-bar", bar_),
             el("main", {{"class", "screen"}},
                {el("div", {{"class", "column"}},
                    {el("div", {{"class", "frame pad"}},
                        {el("p", {{"class", "chapter"}}, {text("Recent uploads")}), std::move(list)})})})});
}

}  // namespace quillmark::testing
