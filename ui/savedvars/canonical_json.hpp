// The canonical text of saved values: compact JSON with map keys in ascending
// UTF-16 code-unit order, texts with the fixed escapes below and numbers in
// JavaScript's notation (non-finite numbers as null). Each value has exactly one
// canonical text, so hashes over it ignore the file's layout and key order.
//
// JsonTextWriter is the one writer behind it: it appends to a caller's buffer and
// can also write maps in entry order (the delta document's values). With a
// hasher attached it hands full chunks of the buffer to it, so a large value is
// hashed without holding its whole text. Not thread-safe; one writer per call.
#pragma once

#include "ui/savedvars/saved_value.hpp"
#include "ui/text/coding.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

std::string canonicalJson(const SavedValue& value);
std::string canonicalJson(const RootMap& roots);

enum class KeyOrder { sorted, entry };

class JsonTextWriter {
 public:
  // `out` and `sink` must outlive the writer. With a sink, call finish() last.
  explicit JsonTextWriter(std::string& out, Sha256* sink = nullptr) : out_(out), sink_(sink) {}

  void value(const SavedValue& value, KeyOrder order);
  void map(const SavedMap& map, KeyOrder order);
  // A string text: `"`, the text with `"`, `\` and the characters below U+0020
  // escaped (\b \t \n \f \r, else \u00xx), `"`. Everything else is copied.
  void text(std::string_view text);
  void number(double number);
  // A list of string texts.
  void texts(std::span<const std::string_view> texts);

  // Hands what is left in the buffer to the sink.
  void finish();

 private:
  void value(const SavedValue& value, KeyOrder order, std::size_t depth);
  void map(const SavedMap& map, KeyOrder order, std::size_t depth);
  void maybeFlush();

  std::string& out_;
  Sha256* sink_;
  // One scratch list per nesting depth for sorting keys, reused across maps.
  std::vector<std::vector<const SavedMap::value_type*>> sorted_;
};

}  // namespace quillmark
