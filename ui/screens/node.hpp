// Node: the tree a screen renders, an element with attributes and children or
// a piece of text. The page runtime receives it as HTML (toHtml) and morphs
// the page to match, so the tree is the whole truth of what the page shows.
//
// Escaping is by construction: texts and attribute values are plain text that
// toHtml escapes, and names are checked when they are set, so no value can
// open a tag, end an attribute or run a script. Elements whose content a
// browser reads as raw text (script, style) and inline event handlers
// (on... attributes) cannot be made at all; behaviour goes through
// data-action (component.hpp).
//
// Texts and attribute values are well-formed UTF-8 without NUL, whatever
// bytes they were made from (a folder's name on Linux may be any bytes): each
// malformed sequence becomes U+FFFD and NUL is dropped, so the page and its
// bridge always take them and a path shown stays recognisable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmark {

struct Attribute {
  std::string name;
  std::string value;

  friend bool operator==(const Attribute&, const Attribute&) = default;
};

class Node {
 public:
  // An element; std::invalid_argument for a name that is not a lower-case tag
  // name or that names a refused element, or for a bad attribute name, and for
  // children of a void element (img, input, ...).
  static Node element(std::string tag, std::vector<Attribute> attributes = {},
                      std::vector<Node> children = {});
  static Node text(std::string text);

  bool isText() const { return isText_; }
  // The element's tag; empty for text.
  const std::string& tag() const { return tag_; }
  // The text of a text node; empty for an element.
  const std::string& ownText() const { return text_; }
  const std::vector<Attribute>& attributes() const { return attributes_; }
  const std::vector<Node>& children() const { return children_; }

  std::optional<std::string_view> attribute(std::string_view name) const;
  bool hasAttribute(std::string_view name) const { return attribute(name).has_value(); }
  // Whether the class attribute lists `name`.
  bool hasClass(std::string_view name) const;
  // The text of the node and all below it, in order.
  std::string textContent() const;

  // Builders for what depends on conditions. setAttribute replaces a value of
  // the same name; addClass appends to the class attribute; an empty name is
  // ignored. Elements only (std::logic_error on text).
  Node& setAttribute(std::string name, std::string value);
  Node& removeAttribute(std::string_view name);
  Node& addClass(std::string_view name);
  Node& append(Node child);

 private:
  Node() = default;

  bool isText_ = false;
  std::string tag_;
  std::string text_;
  std::vector<Attribute> attributes_;
  std::vector<Node> children_;
};

// Short forms for screens: el("p", {{"class", "muted"}}, {text("...")}).
inline Node el(std::string tag, std::vector<Attribute> attributes = {},
               std::vector<Node> children = {}) {
  return Node::element(std::move(tag), std::move(attributes), std::move(children));
}
inline Node text(std::string content) { return Node::text(std::move(content)); }

// The node as HTML: attributes in their order, values double-quoted, void
// elements without an end tag. A boolean attribute is one with an empty value.
std::string toHtml(const Node& node);

}  // namespace quillmark
