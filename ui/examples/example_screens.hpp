// The example screens: fixed snapshots of the interface's state that a
// development build shows in an ordinary browser, without the host, the
// service or the game. The page picks one by its address's `preview` query
// parameter and hands it to the root service, which shows it instead of
// starting the core.
#pragma once

#include "ui/examples/example_service.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The scenarios' keys in their fixed order, for the example-screen picker.
const std::vector<std::string>& exampleKeys();

// The scenario that the `preview` parameter of a page address's query text
// ("?preview=blocked", with or without the "?") names, decoded as a browser
// encodes it; "find-game" when the parameter is missing, empty or unknown.
std::string chooseExample(std::string_view query);

// The snapshot of scenario `key`. Its times lie the scenario's minutes before
// `pageLoadMs` (ms since the epoch); `serviceUrl` is the service root that the
// sign-in address and the unreachable message name. Throws
// std::invalid_argument for a key that is not one of exampleKeys().
RecorderExample exampleScreen(std::string_view key, std::int64_t pageLoadMs, std::string_view serviceUrl);

}  // namespace quillmark
