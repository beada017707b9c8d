#include "host/host.hpp"

#include "platform/embedded_assets.hpp"
#include "platform/vault/vault_service.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace quillmark {
namespace {

TEST(SetupApp, RegistersTheVaultWithTheSaltFileAndWritesNothing) {
  testing::TempDir temp;
  const std::string dataHome = temp.path() + "/share";
  ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

  ApplicationContext context = build_context(embeddedAssets());
  context.windows.clear();
  std::unique_ptr<Application> application = ApplicationBuilder().build(context, {});
  ASSERT_EQ(application->service<VaultService>(), nullptr);

  setup_app(*application);
  auto* vault = application->service<VaultService>();
  ASSERT_NE(vault, nullptr);
  EXPECT_EQ(vault->saltPath(), dataHome + "/" + context.package.identifier + "/salt.txt");
  // Not even the folder: the salt is made when a key is first derived.
  EXPECT_FALSE(std::filesystem::exists(dataHome));
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace quillmark
