// The strict saved-variables reader: turns the bytes of a saved-variables file
// (assignments of constant Lua values to global names, as the game writes them)
// into a tree of SavedValues. It accepts that subset and nothing else: at the
// first byte that does not fit it throws SavedVariablesError naming the line,
// and never returns part of a tree. The tree owns its data and refers to
// nothing in the input. Recursion is bounded by the nesting limit of 200.
#pragma once

#include "ui/savedvars/saved_block.hpp"
#include "ui/savedvars/saved_scratch.hpp"
#include "ui/savedvars/saved_value.hpp"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// what() is the failure's message, " at line " and the 1-based line number.
class SavedVariablesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

RootMap parseSavedVariables(std::string_view bytes);

// The reader's state: the file's bytes (one character per byte, nothing decoded
// as a whole) and the position, which each operation leaves behind what it read.
// The bytes must stay alive while the parser is used. One parser reads one file.
class SavedDataParser {
 public:
  static constexpr int kMaxDepth = 200;

  explicit SavedDataParser(std::string_view src)
      : src_(src),
        solidEnd_(src.find_last_not_of(" \t\n\r\v\f") + 1),
        pool_(src.size() + src.size() / 2),
        quotesEnd_{src.rfind('"') + 1, src.rfind('\'') + 1} {}
  SavedDataParser(const SavedDataParser&) = delete;
  SavedDataParser& operator=(const SavedDataParser&) = delete;

  // The whole text: the root map, one entry per distinct root name.
  RootMap file();

  // White space and comments.
  void skip();
  // An opening long bracket: its level (the number of `=`), or -1 without moving.
  int longBracket();
  // Behind an opening bracket of the level: the bytes up to the closing one,
  // without a line break that directly follows the opening bracket. The view
  // points into the source.
  std::string_view longBody(int level);
  // A name, or none without moving. The view points into the source.
  std::optional<std::string_view> name();
  // A hexadecimal or decimal number, or none without moving.
  std::optional<double> number();
  // A quoted string whose opening quote is at the position: its bytes after
  // escapes. The view points into the source, or into the parser when the
  // string holds escapes; it stays valid until the next call.
  std::string_view quoted(char quote);
  // One value of the given depth (a root value has depth 0).
  SavedValue value(int depth);
  // One table, from its `{` to its `}`, whose entries have the given depth.
  SavedValue table(int depth);
  // Throws the error with the line of the position.
  [[noreturn]] void fail(std::string_view message) const;

  std::size_t pos() const { return pos_; }

 private:
  class TableBuilder;

  void skipSpaceAndComments();
  std::size_t tabsEnd(std::size_t i) const;
  std::string_view quoted(char quote, bool& ascii);
  SavedText readText(char quote);
  std::size_t closingBracket(int level);
  bool quoteFollows(char quote, std::size_t from);
  std::size_t runEnd(std::size_t i, char quote) const;
  void keyEnd();
  SavedText keyText(SavedValue& key);
  SavedMap uniqueEntries(std::size_t first);

  SavedText textOf(std::string_view bytes, bool ascii);

  std::string_view src_;
  std::size_t pos_ = 0;
  // Behind the last byte that is no white space: a run of white space that
  // starts before it ends before it, so its scan needs no bound.
  std::size_t solidEnd_;
  // Carves the tree's blocks, about one and a half times the text's size; each
  // chunk goes back with its last block.
  SavedBlockPool pool_;
  // Behind the last `"` and the last `'` of the text (0 without one): a quote
  // opened before it ends at the latest there, so its scan needs no bound.
  std::size_t quotesEnd_[2];
  std::string escaped_;  // a quoted string's bytes when it holds escapes
  // Entries of the tables being read, innermost on top; each finished table
  // takes its own into a block of exactly its size.
  SavedScratch<SavedValue> listScratch_;
  SavedScratch<SavedMap::value_type> mapScratch_;
  std::size_t tableKeys_ = 0;
};

}  // namespace quillmark
