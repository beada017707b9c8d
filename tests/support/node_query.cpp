/*
 * Finds elements in a rendered Node tree by walking it depth first and testing each element
 * against every set field of a NodeQuery. Role and name come from roleOf and accessibleName, which
 * also serve tests directly. accessibleName takes a button's, link's or heading's text through
 * visibleText, which skips aria-hidden subtrees. queryOne wraps queryAll and builds its error text
 * with describe.
 */
#include "tests/support/node_query.hpp"

#include <stdexcept>

namespace quillmark {

namespace {

// Text nodes are never hidden themselves; only an element whose aria-hidden is exactly "true" is.
bool isHidden(const Node& node) { return !node.isText() && node.attribute("aria-hidden") == "true"; }

void visibleText(std::string& out, const Node& node) {
  if (node.isText()) {
    out += node.ownText();
    return;
  }
  // A hidden element drops its whole subtree, so text nested in it is skipped even if inner
  // elements are not marked hidden.
  if (isHidden(node)) return;
  for (const Node& child : node.children()) visibleText(out, child);
}

// The action name of a data-action value: the part after the component's scope.
std::string_view actionName(std::string_view id) {
  // rfind takes the last colon, so "editor:list:save" gives "save"; an id without a colon is the
  // action name whole.
  std::size_t colon = id.rfind(':');
  return colon == std::string_view::npos ? id : id.substr(colon + 1);
}

// Each unset field is skipped, so an empty query matches every element; a missing data-action
// fails any action query.
bool matches(const Node& node, const NodeQuery& query) {
  if (query.tag && node.tag() != *query.tag) return false;
  if (query.role && roleOf(node) != *query.role) return false;
  if (query.name && accessibleName(node) != *query.name) return false;
  if (query.cls && !node.hasClass(*query.cls)) return false;
  if (query.text && node.textContent() != *query.text) return false;
  if (query.action) {
    std::optional<std::string_view> id = node.attribute("data-action");
    if (!id || actionName(*id) != *query.action) return false;
  }
  return true;
}

void collect(const Node& node, const NodeQuery& query, std::vector<const Node*>& found) {
  // Text nodes are never results. An element is added before its children are visited, which gives
  // document order.
  if (node.isText()) return;
  if (matches(node, query)) found.push_back(&node);
  for (const Node& child : node.children()) collect(child, query, found);
}

std::string describe(const NodeQuery& query) {
  std::string out;
  auto add = [&](const char* field, const std::optional<std::string>& value) {
    if (!value) return;
    if (!out.empty()) out += ", ";
    out += std::string(field) + " \"" + *value + "\"";
  };
  add("tag", query.tag);
  add("role", query.role);
  add("name", query.name);
  add("class", query.cls);
  add("text", query.text);
  add("action", query.action);
  // A query with tag "li" and role "listitem" reads: tag "li", role "listitem".
  return out.empty() ? "any element" : out;
}

}  // namespace

std::vector<const Node*> queryAll(const Node& root, const NodeQuery& query) {
  std::vector<const Node*> found;
  collect(root, query, found);
  return found;
}

const Node& queryOne(const Node& root, const NodeQuery& query) {
  std::vector<const Node*> found = queryAll(root, query);
  // Both no match and several matches throw, e.g. "0 elements match role "button"; expected one".
  if (found.size() != 1) {
    throw std::runtime_error(std::to_string(found.size()) + " elements match " + describe(query) +
                             "; expected one");
  }
  return *found.front();
}

std::string roleOf(const Node& element) {
  if (element.isText()) return "";
  // An explicit role wins even over the tag, and role="" gives an empty role.
  if (std::optional<std::string_view> role = element.attribute("role")) return std::string(*role);
  const std::string& tag = element.tag();
  if (tag == "button") return "button";
  if (tag == "a" && element.hasAttribute("href")) return "link";
  // Exactly two characters are required, so "h7" or "header" get no heading role.
  if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') return "heading";
  // value_or("x") makes a missing alt count as non-empty: an img without alt has role "img", and
  // only alt="" gives none.
  if (tag == "img") return element.attribute("alt").value_or("x").empty() ? "" : "img";
  if (tag == "input" && element.attribute("type") == "checkbox") return "checkbox";
  if (tag == "ul" || tag == "ol") return "list";
  if (tag == "li") return "listitem";
  if (tag == "nav") return "navigation";
  if (tag == "main") return "main";
  return "";
}

std::string accessibleName(const Node& element) {
  if (element.isText()) return "";
  if (std::optional<std::string_view> label = element.attribute("aria-label")) return std::string(*label);
  if (element.tag() == "img") return std::string(element.attribute("alt").value_or(""));
  std::string role = roleOf(element);
  // Any other role, including an explicit one such as "checkbox", gets no name from its content.
  if (role != "button" && role != "link" && role != "heading" && role != "switch") return "";
  std::string out;
  visibleText(out, element);
  return out;
}

}  // namespace quillmark
