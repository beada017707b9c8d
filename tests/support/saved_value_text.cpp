/*
 * Builds the failure-message text of a saved value by recursion: describe on a value dispatches by
 * kind, and the map overload and list branch call back into it for each element. Texts and map
 * keys go through quote, numbers through numberText.
 */
#include "tests/support/saved_value_text.hpp"

#include "ui/text/number_text.hpp"

#include <cmath>
#include <cstdio>

namespace quillmark::testing {
namespace {

void quote(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    // Each byte is judged alone, so a newline becomes \x0A, a quote \x22, and the UTF-8 bytes of é
    // become \xC3\xA9.
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Declared ahead because the map and value forms call each other.
void describe(std::string& out, const SavedValue& value);

void describe(std::string& out, const SavedMap& map) {
  out += '{';
  // Entries are written in the order the SavedMap holds them, by index.
  for (std::size_t i = 0; i < map.size(); ++i) {
    if (i > 0) out += ", ";
    quote(out, map[i].first);
    out += ": ";
    describe(out, map[i].second);
  }
  out += '}';
}

void describe(std::string& out, const SavedValue& value) {
  if (value.isNull()) {
    out += "nil";
  } else if (value.isBool()) {
    out += value.asBool() ? "true" : "false";
  } else if (value.isNumber()) {
    // The sign of zero matters to the reader's tests.
    if (value.asNumber() == 0 && std::signbit(value.asNumber())) out += '-';
    // Adds "-" for a negative zero before the text numberText gives.
    out += numberText(value.asNumber());
  } else if (value.isText()) {
    quote(out, value.asText());
  } else if (value.isList()) {
    out += '[';
    const SavedList& list = value.asList();
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out += ", ";
      describe(out, list[i]);
    }
    out += ']';
  } else {
    // Any value that is not null, bool, number, text or list is taken as a map.
    describe(out, value.asMap());
  }
}

}  // namespace

std::string describeSaved(const SavedValue& value) {
  std::string out;
  describe(out, value);
  return out;
}

std::string describeSaved(const SavedMap& map) {
  std::string out;
  describe(out, map);
  return out;
}

}  // namespace quillmark::testing
