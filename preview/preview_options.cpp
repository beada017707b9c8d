/*
 * Turns the preview program's arguments into a port. The only argument accepted is --port, with
 * its value either in the next argument or after "=". It may appear once, and its value must be a
 * decimal number from 0 to 65535.
 */
#include "preview/preview_options.hpp"

#include "preview/preview_server.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace quillmark {

namespace {

unsigned portOf(std::string_view text) {
  unsigned port = 0;
  // from_chars accepts no sign or spaces; for "80x" it stops before the "x", so the end check
  // fails. "70000" parses but fails the range check.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      port > std::numeric_limits<std::uint16_t>::max()) {
    throw std::invalid_argument("the port must be a number from 0 to 65535, not \"" + std::string(text) + "\"");
  }
  return port;
}

}  // namespace

unsigned previewPort(const std::vector<std::string>& arguments) {
  constexpr std::string_view kPort = "--port";
  std::optional<unsigned> port;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    std::string_view value;
    if (argument == kPort) {
      // A trailing "--port" with no value after it is refused here.
      if (i + 1 == arguments.size()) throw std::invalid_argument("--port needs a value");
      value = arguments[++i];
    } else if (argument.starts_with(kPort) && argument.substr(kPort.size()).starts_with("=")) {
      value = argument.substr(kPort.size() + 1);
    } else {
      throw std::invalid_argument("unknown argument \"" + std::string(argument) + "\"");
    }
    // The duplicate is reported before the second value is parsed, so "--port 1 --port x" fails as
    // given twice.
    if (port) throw std::invalid_argument("--port is given twice");
    port = portOf(value);
  }
  // With no arguments at all, the result is the default port.
  return port.value_or(PreviewServer::kDefaultPort);
}

}  // namespace quillmark
