/*
 * Tests setup_app on an application built from the embedded assets, with the XDG data and config
 * homes pointed into a temp folder. Setup must register the vault service with its salt file under
 * the data home without creating anything on disk. It must also delete partial temp and hold files
 * left beside the program's data, while keeping whole files and temp files of other names.
 */
#include "host/host.hpp"

#include "platform/embedded_assets.hpp"
#include "platform/vault/vault_service.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillmark {
namespace {

TEST(SetupApp, RegistersTheVaultWithTheSaltFileAndWritesNothing) {
  testing::TempDir temp;
  const std::string dataHome = temp.path() + "/share";
  ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (temp.path() + "/config").c_str(), 1);

  ApplicationContext context = build_context(embeddedAssets());
  // The application is built without windows.
  context.windows.clear();
  std::unique_ptr<Application> application = ApplicationBuilder().build(context, {});
  // The vault service is absent until setup_app runs.
  ASSERT_EQ(application->service<VaultService>(), nullptr);

  setup_app(*application);
  auto* vault = application->service<VaultService>();
  ASSERT_NE(vault, nullptr);
  // The salt path is the data home, then the package identifier, then salt.txt.
  EXPECT_EQ(vault->saltPath(), dataHome + "/" + context.package.identifier + "/salt.txt");
  // Not even the folder: the salt is made when a key is first derived.
  EXPECT_FALSE(std::filesystem::exists(dataHome));
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "/config"));
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(SetupApp, RemovesWhatSavesCutShortLeftBesideTheProgramsFiles) {
  testing::TempDir temp;
  ::setenv("XDG_CONFIG_HOME", (temp.path() + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (temp.path() + "/share").c_str(), 1);
  ApplicationContext context = build_context(embeddedAssets());
  context.windows.clear();
  const std::string data = temp.path() + "/config/" + context.package.identifier;
  const std::string localData = temp.path() + "/share/" + context.package.identifier;
  // Temp leftovers of the program's own files and a token hold file, all expected to go.
  const std::vector<std::string> stale = {
      data + "/granted-folders.json.tmp-Ab3dE9", data + "/recorder.json.tmp-000000",
      data + "/token.hold.0123456789ab", localData + "/salt.txt.tmp-zZ9yY8"};
  // Whole files, a damaged copy, a temp file of another name and the salt itself, all expected to
  // stay.
  const std::vector<std::string> kept = {data + "/recorder.json", data + "/recorder.json.damaged",
                                         data + "/notes.txt.tmp-Ab3dE9", localData + "/salt.txt"};
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(localData);
  for (const std::string& file : stale) std::ofstream(file) << "cut short";
  for (const std::string& file : kept) std::ofstream(file) << "whole";

  std::unique_ptr<Application> application = ApplicationBuilder().build(context, {});
  setup_app(*application);
  for (const std::string& file : stale) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  for (const std::string& file : kept) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace quillmark
