/*
 * Checks that the Linux folder helpers build paths from XDG_CONFIG_HOME and XDG_DATA_HOME when
 * those hold absolute paths, and otherwise fall back to .config and .local/share under HOME.
 * ScopedEnv sets each variable for one loop pass and restores the earlier value when it goes, so
 * no case leaks into the next case or into other tests.
 */
#include "platform/linux/app_folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quillmark {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because a later setenv or unsetenv may overwrite the
    // memory getenv points to.
    if (const char* old = std::getenv(name)) old_ = old;
    // Passing nullptr removes the variable, which gives the case where XDG is not set at all.
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // The guard keeps only the pointer, so the name must outlive it; the string literals here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppFolders, FollowTheXdgVariablesAndFallBackBelowHome) {
  struct Case {
    const char* config;
    const char* data;
    const char* appData;
    const char* localData;
    const char* autostart;
  };
  const Case cases[] = {
      {"/x/config", "/x/data", "/x/config/io.example.recorder", "/x/data/io.example.recorder",
       "/x/config/autostart"},
      {nullptr, nullptr, "/home/p/.config/io.example.recorder",
       "/home/p/.local/share/io.example.recorder", "/home/p/.config/autostart"},
      // Empty or relative values do not count.
      {"", "relative", "/home/p/.config/io.example.recorder",
       "/home/p/.local/share/io.example.recorder", "/home/p/.config/autostart"},
  };
  // HOME stays set for the whole loop because every fallback path expects /home/p.
  ScopedEnv home("HOME", "/home/p");
  for (const auto& c : cases) {
    // These guards are declared inside the loop, so each pass restores both variables before the
    // next case sets them.
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    ScopedEnv data("XDG_DATA_HOME", c.data);
    EXPECT_EQ(appDataFolder("io.example.recorder"), c.appData);
    EXPECT_EQ(appLocalDataFolder("io.example.recorder"), c.localData);
    EXPECT_EQ(autostartFolder(), c.autostart);
  }
}

}  // namespace
}  // namespace quillmark
