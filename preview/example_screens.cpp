/*
 * Pairs the example keys with a chooser that builds the screen for a query using the configured
 * service URL.
 */
#include "preview/example_screens.hpp"

#include "config/interface_settings.hpp"
#include "ui/examples/example_screens.hpp"

namespace quillmark {

ExampleScreens builtExampleScreens() {
  return {exampleKeys(), [](std::string_view query, std::int64_t nowMs) {
            return exampleScreen(chooseExample(query), nowMs, interfaceSettings().serviceUrl);
          }};
}

}  // namespace quillmark
