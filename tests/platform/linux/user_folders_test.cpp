/*
 * Checks where the app keeps its configuration, its data and its autostart entries.
 * XDG_CONFIG_HOME and XDG_DATA_HOME are used only when they hold an absolute path. When they are
 * unset, empty or relative, the folders fall back to .config and .local/share under HOME.
 * `Environment` changes variables for one case and puts them back when the case ends.
 */
#include "platform/linux/user_folders.hpp"

#include "quillmark/build_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace quillmark {
namespace {

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  // Only the first value seen for each name is saved, so setting a name twice still restores the
  // value it had before the test. A null value unsets the variable.
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Names that were unset before the test are unset again, not set to empty.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(UserFolders, FollowTheXdgVariablesWhenTheyAreAbsolute) {
  struct Case {
    const char* config;
    const char* data;
    std::string configHome;
    std::string dataHome;
  };
  // The last case, for example, gives a relative config path, so the app data folder falls back to
  // "/home/p/.config/" followed by the identifier.
  const Case cases[] = {
      {"/x/config", "/x/data", "/x/config", "/x/data"},
      {nullptr, nullptr, "/home/p/.config", "/home/p/.local/share"},
      {"", "", "/home/p/.config", "/home/p/.local/share"},
      {"relative/config", "data", "/home/p/.config", "/home/p/.local/share"},
  };
  const std::string identifier(build::kIdentifier);
  for (const auto& c : cases) {
    // The `Environment` is made inside the loop, so each case starts from the environment the test
    // began with.
    Environment environment;
    environment.set("HOME", "/home/p");
    environment.set("XDG_CONFIG_HOME", c.config);
    environment.set("XDG_DATA_HOME", c.data);
    EXPECT_EQ(appDataFolder(), c.configHome + "/" + identifier);
    EXPECT_EQ(localAppDataFolder(), c.dataHome + "/" + identifier);
    EXPECT_EQ(autostartFolder(), c.configHome + "/autostart");
  }
}

}  // namespace
}  // namespace quillmark
