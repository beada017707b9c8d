// The strict saved-variables reader: turns the bytes of a saved-variables file
// (assignments of constant Lua values to global names, as the game writes them)
// into a tree of SavedValues. It accepts that subset and nothing else: at the
// first byte that does not fit it throws SavedVariablesError naming the line,
// and never returns part of a tree. The tree owns its data and refers to
// nothing in the input. Its nesting is bounded by kMaxSavedDataDepth.
#pragma once

#include "ui/savedvars/saved_value.hpp"

#include <stdexcept>
#include <string_view>

namespace quillmark {

// what() is the failure's message, " at line " and the 1-based line number.
class SavedVariablesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How deep a value may lie: a root's value has depth 0, a table's entries one
// more than the table. A deeper one fails with "tables nested too deep".
inline constexpr int kMaxSavedDataDepth = 200;

RootMap parseSavedVariables(std::string_view bytes);

}  // namespace quillmark
