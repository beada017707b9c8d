/*
 * Renders the owner badge. The account gets a fixed glyph; a character gets a badge in its class
 * colour with a picture, the class glyph, or a neutral glyph when the class is unknown. Failed
 * pictures are kept in page state shared by every badge, and the image's error action adds a name
 * there.
 */
#include "ui/screens/class_badge.hpp"

#include "ui/savedvars/character_classes.hpp"
#include "ui/savedvars/character_labels.hpp"
#include "ui/screens/kit.hpp"

#include <set>
#include <string>

namespace quillmark {

namespace {

// The first picture that has not failed: the specialisation's, then the class's.
std::optional<std::string> pictureOf(const CharacterRecord& character,
                                     const std::set<std::string>& failed) {
  // With no class token there is no picture at all; the spec candidate is looked up only when the
  // character has a spec.
  if (!character.classToken) return std::nullopt;
  std::optional<std::string_view> candidates[] = {
      character.spec ? specIcon(*character.classToken, *character.spec) : std::nullopt,
      classIcon(*character.classToken)};
  // Candidates are tried spec first: a failed spec picture falls through to the class picture, and
  // when both have failed there is none, so the class glyph shows.
  for (const std::optional<std::string_view>& candidate : candidates) {
    if (candidate && !failed.contains(std::string(*candidate))) return std::string(*candidate);
  }
  return std::nullopt;
}

}  // namespace

Node ClassBadge::render(RenderContext& context) {
  if (kind_ == OwnerKind::Account) {
    return el("app-class-badge", {{"class", "account"}, {"aria-hidden", "true"}},
              {icon(std::string(kAccountGlyph))});
  }
  // A picture the icon host did not give is not asked for again on this page,
  // by this badge or any other.
  auto& failed = context.pageState<std::set<std::string>>("failed-pictures");
  std::string label = badgeLabel(character_);
  std::string title = character_ ? classTitle(*character_) : "";
  // cls is null when there is no character, no class token, or a token that names no known class;
  // each of these leads to the neutral badge.
  const CharacterClass* cls = character_ && character_->classToken ? findClass(*character_->classToken) : nullptr;

  Node badge = el("app-class-badge", {{"role", "img"}, {"aria-label", label},
                                      {"title", title.empty() ? label : title}});
  if (!cls) {
    badge.addClass("neutral");
    return badge.append(icon(kUnknownClassGlyph));
  }
  badge.setAttribute("style", "--class-colour: " + std::string(cls->colour));
  std::optional<std::string> picture = pictureOf(*character_, failed);
  if (!picture) return badge.append(icon(cls->glyph));
  // The handler holds the page-state set by reference, and that set lives as long as the Screen,
  // so it outlives this render. It stores the value the page sends, the data-value set below, so
  // the next render moves on to the next candidate.
  std::string broken = context.action("broken", [&failed](const std::string& name) { failed.insert(name); });
  badge.addClass("pictured");
  return badge.append(el("img", {{"alt", ""},
                                 {"width", "36"},
                                 {"height", "36"},
                                 {"decoding", "async"},
                                 {"src", iconUrl(*picture, 36)},
                                 {"srcset", iconUrl(*picture, 36) + " 1x, " + iconUrl(*picture, 56) + " 2x"},
                                 {"data-error-action", std::move(broken)},
                                 {"data-value", *picture}}));
}

}  // namespace quillmark
