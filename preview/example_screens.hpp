// The example screens a preview server offers.
#pragma once

#include "ui/examples/example_service.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct ExampleScreens {
  // The keys in their order, for the picker.
  std::vector<std::string> keys;
  // The example a page load shows, chosen by the query of its address (what
  // follows the "?", as sent), with its times counted back from `nowMs`.
  std::function<RecorderExample(std::string_view query, std::int64_t nowMs)> choose;
};

// The interface's example screens (ui/examples/example_screens.hpp), naming
// the service root the interface is built with.
ExampleScreens builtExampleScreens();

}  // namespace quillmark
