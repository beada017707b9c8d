// Benchmark data: the cursor the service would hold for a generated saved-data
// file after an upload made `missing` events ago: a kids node over the root
// table, hash nodes for the small tables and a log node over the event list.
#pragma once

#include "ui/savedvars/saved_value.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>

namespace quillmark::bench {

nlohmann::json cursorOf(const RootMap& file, std::size_t missing);

}  // namespace quillmark::bench
