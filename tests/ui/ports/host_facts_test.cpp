/*
 * Tests platformValue, which keeps "windows" and "macos" exactly and maps any other string in this
 * list, "Windows" and the empty string included, to "linux". Also tests makeDeviceName, which
 * wraps a host-name query into a DeviceName that falls back to "this computer".
 */
#include "ui/ports/host_facts.hpp"

#include "tests/support/later.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmark {
namespace {

TEST(HostFacts, PlatformValue) {
  EXPECT_EQ(platformValue("windows"), "windows");
  EXPECT_EQ(platformValue("macos"), "macos");
  for (const char* other : {"linux", "freebsd", "ios", "Windows", ""}) {
    EXPECT_EQ(platformValue(other), "linux") << other;
  }
}

TEST(HostFacts, DeviceNameFallsBackToThisComputer) {
  struct Case {
    std::optional<std::string> reported;
    bool fails;
    const char* name;
  };
  // Only a missing name or a failing query falls back; an empty reported name is kept as it is.
  const Case cases[] = {
      {"GAMING-PC", false, "GAMING-PC"},
      {"", false, ""},
      {std::nullopt, false, "this computer"},
      {"GAMING-PC", true, "this computer"},
  };
  for (const auto& c : cases) {
    testing::VirtualLoop loop;
    DeviceName deviceName = makeDeviceName([&c] {
      return testing::later([&c] {
        if (c.fails) throw std::runtime_error("command os.hostname is not allowed");
        return c.reported;
      });
    });
    EXPECT_EQ(testing::runTask(loop, deviceName()), c.name);
  }
}

}  // namespace
}  // namespace quillmark
