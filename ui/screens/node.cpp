/*
 * Builds, checks and serializes the Node tree that screens render. The factories and builders pass
 * every tag through checkTag, every attribute name through checkAttributeName and every text or
 * value through pageText, so a stored node holds only allowed names and normalized text. writeHtml
 * then escapes that text on the way out, recursing depth-first, while collectText gathers the same
 * text unescaped for textContent.
 */
#include "ui/screens/node.hpp"

#include "ui/text/utf8_text.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace quillmark {

namespace {

constexpr std::array<std::string_view, 13> kVoidElements = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track",
    "wbr"};

// Their content is raw text, not markup, so escaping cannot make a text safe
// inside them.
constexpr std::array<std::string_view, 2> kRefusedElements = {"script", "style"};

bool isVoid(std::string_view tag) {
  return std::find(kVoidElements.begin(), kVoidElements.end(), tag) != kVoidElements.end();
}

bool isLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Lower-case letters and digits, with inner hyphens (custom elements: app-root).
void checkTag(const std::string& tag) {
  // A tag must start with a lower-case letter, hold only lower-case letters, digits and hyphens,
  // and not end in a hyphen: "app-root" and "h2" pass, while "Div", "2a" and "app-" throw.
  bool ok = !tag.empty() && tag.front() >= 'a' && tag.front() <= 'z' && tag.back() != '-' &&
            std::all_of(tag.begin(), tag.end(), [](char c) { return isLowerAlnum(c) || c == '-'; });
  if (!ok) throw std::invalid_argument("not a tag name: \"" + tag + "\"");
  if (std::find(kRefusedElements.begin(), kRefusedElements.end(), tag) != kRefusedElements.end()) {
    throw std::invalid_argument("the element <" + tag + "> cannot be rendered");
  }
}

// Lower-case letters, digits and inner hyphens; no event handler attributes.
void checkAttributeName(const std::string& name) {
  // "data-action" and "aria-pressed" pass; "Data", "x_y" and "-x" throw.
  bool ok = !name.empty() && name.front() >= 'a' && name.front() <= 'z' &&
            std::all_of(name.begin(), name.end(), [](char c) { return isLowerAlnum(c) || c == '-'; });
  if (!ok) throw std::invalid_argument("not an attribute name: \"" + name + "\"");
  // Any name beginning with "on" is refused, so "onclick" throws before it can be stored.
  if (name.starts_with("on")) {
    throw std::invalid_argument("the attribute " + name + " cannot be rendered; use data-action");
  }
}

// Well-formed UTF-8 without NUL; plain ASCII, the usual text, as it is.
std::string pageText(std::string text) {
  // Fast path: text that is all ASCII and has no NUL comes back unchanged, with no UTF-8 pass.
  auto plain = [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; };
  if (std::all_of(text.begin(), text.end(), plain)) return text;
  std::string valid = wellFormedUtf8(text);
  // NUL is itself well-formed UTF-8, so it survives the repair and has to be erased afterwards.
  std::erase(valid, '\0');
  return valid;
}

// Escapes &, < and > everywhere, and a double quote only inside attribute values, which writeHtml
// always double-quotes: in text a"b stays as it is, while in a value it becomes a&quot;b.
void escapeInto(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) {
          out += "&quot;";
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
}

void writeHtml(std::string& out, const Node& node) {
  if (node.isText()) {
    escapeInto(out, node.ownText(), false);
    return;
  }
  out += '<';
  out += node.tag();
  for (const Attribute& attribute : node.attributes()) {
    out += ' ';
    out += attribute.name;
    // An empty value is written as the bare name, so {"hidden", ""} becomes ` hidden`; an empty
    // attribute and a boolean one render the same.
    if (!attribute.value.empty()) {
      out += "=\"";
      escapeInto(out, attribute.value, true);
      out += '"';
    }
  }
  out += '>';
  if (isVoid(node.tag())) return;
  for (const Node& child : node.children()) writeHtml(out, child);
  out += "</";
  out += node.tag();
  out += '>';
}

void collectText(std::string& out, const Node& node) {
  if (node.isText()) {
    out += node.ownText();
    return;
  }
  for (const Node& child : node.children()) collectText(out, child);
}

}  // namespace

// Attributes and children go through setAttribute and append rather than straight into the
// vectors, so the initial lists get the same name checks, text normalization, duplicate handling
// and void-element check: el("img", {}, {text("x")}) throws from append.
Node Node::element(std::string tag, std::vector<Attribute> attributes, std::vector<Node> children) {
  checkTag(tag);
  Node node;
  node.tag_ = std::move(tag);
  // A name listed twice keeps its first position and takes the later value.
  for (Attribute& attribute : attributes) node.setAttribute(std::move(attribute.name), std::move(attribute.value));
  for (Node& child : children) node.append(std::move(child));
  return node;
}

Node Node::text(std::string text) {
  Node node;
  node.isText_ = true;
  node.text_ = pageText(std::move(text));
  return node;
}

std::optional<std::string_view> Node::attribute(std::string_view name) const {
  for (const Attribute& attribute : attributes_) {
    if (attribute.name == name) return attribute.value;
  }
  return std::nullopt;
}

// Splits on single spaces and compares whole tokens: in "btn btn-small", "btn" matches and "btn-s"
// does not. Empty tokens from doubled spaces never match, because an empty name has already
// returned false.
bool Node::hasClass(std::string_view name) const {
  std::optional<std::string_view> classes = attribute("class");
  if (!classes || name.empty()) return false;
  std::size_t at = 0;
  while (at < classes->size()) {
    std::size_t end = classes->find(' ', at);
    if (end == std::string_view::npos) end = classes->size();
    if (classes->substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

std::string Node::textContent() const {
  std::string out;
  collectText(out, *this);
  return out;
}

// Replaces an existing value in place, keeping the attribute's position, or else appends the new
// attribute at the end.
Node& Node::setAttribute(std::string name, std::string value) {
  if (isText_) throw std::logic_error("a text node has no attributes");
  checkAttributeName(name);
  value = pageText(std::move(value));
  for (Attribute& attribute : attributes_) {
    if (attribute.name == name) {
      attribute.value = std::move(value);
      return *this;
    }
  }
  attributes_.push_back({std::move(name), std::move(value)});
  return *this;
}

Node& Node::removeAttribute(std::string_view name) {
  std::erase_if(attributes_, [&](const Attribute& attribute) { return attribute.name == name; });
  return *this;
}

Node& Node::addClass(std::string_view name) {
  if (name.empty() || hasClass(name)) return *this;
  std::optional<std::string_view> classes = attribute("class");
  std::string joined = classes && !classes->empty() ? std::string(*classes) + " " : "";
  return setAttribute("class", joined + std::string(name));
}

Node& Node::append(Node child) {
  if (isText_) throw std::logic_error("a text node has no children");
  if (isVoid(tag_)) throw std::invalid_argument("<" + tag_ + "> cannot hold children");
  children_.push_back(std::move(child));
  return *this;
}

std::string toHtml(const Node& node) {
  std::string out;
  writeHtml(out, node);
  return out;
}

}  // namespace quillmark
