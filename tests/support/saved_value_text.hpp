// A readable one-line form of a saved value tree for test failure messages:
// maps in entry order as {"key": value}, lists as [a, b], texts quoted with
// control and non-ASCII bytes as \xNN, numbers as their shortest text.
#pragma once

#include "ui/savedvars/saved_value.hpp"

#include <string>

namespace quillmark::testing {

std::string describeSaved(const SavedValue& value);
std::string describeSaved(const SavedMap& map);

}  // namespace quillmark::testing
