// How deep the service's cursors describe what it holds: maps open into kids
// nodes down to the fourth level, lists of four or more elements are log
// nodes (so that appended records travel as a short log operation), and
// everything else is summarised by its hash.
#pragma once

#include "tests/support/delta_applier.hpp"
#include "ui/savedvars/saved_value.hpp"

#include <cstddef>

namespace quillmark::devservice {

quillmark::testing::NodeShape cursorShape(const SavedValue& value, std::size_t depth);

}  // namespace quillmark::devservice
