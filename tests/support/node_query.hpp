// Queries over a rendered tree, for tests of screens: find elements by their
// role, accessible name, class, text or action, as a user or an assistive
// technology would find them on the page.
#pragma once

#include "ui/screens/node.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quillmark {

// Every field that is set must match; an empty query matches every element.
struct NodeQuery {
  std::optional<std::string> tag;
  std::optional<std::string> role;   // roleOf
  std::optional<std::string> name;   // accessibleName, exactly
  std::optional<std::string> cls;    // one of the classes
  std::optional<std::string> text;   // textContent, exactly
  std::optional<std::string> action; // the data-action's action name (component.hpp)
};

// The elements at and below `root` that match, in document order.
std::vector<const Node*> queryAll(const Node& root, const NodeQuery& query);
// The one element that matches; std::runtime_error naming the query and how
// many matched otherwise.
const Node& queryOne(const Node& root, const NodeQuery& query);

// The explicit role attribute, else the implicit role of the few elements the
// screens use: button, link (a with href), heading (h1 to h6), img (an img
// with a non-empty alt; one with an empty alt is decoration and has none),
// list (ul, ol), listitem (li), navigation (nav), main; else empty.
std::string roleOf(const Node& element);

// aria-label, else the alt of an img, else for roles named by their content
// (button, link, heading, switch) the text content without what is hidden
// from assistive technology (aria-hidden); else empty.
std::string accessibleName(const Node& element);

}  // namespace quillmark
