/*
 * Tests the token vault through FakeTokenVault, whose counters and fields show how often it
 * opened, created a client and saved, and what token it holds. The vault opens once, on first use,
 * and every call waiting on that opening shares it. A failed opening is kept for the rest of the
 * run and fails every later call. Setting a token stores it, while an absent or empty token
 * removes it, and each set saves once. Read and save failures reach the caller with their message
 * unchanged.
 */
#include "ui/service/token_vault.hpp"

#include "config/interface_settings.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/fake_token_vault.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FakeTokenVault;
using testing::runTask;

class TokenVaultTest : public ::testing::Test {
 protected:
  // Runs the task to its end on the fixture's virtual loop and gives back the text of the failure
  // it raised, so a test can compare it with the expected message.
  template <typename T>
  std::string failureOf(Task<T> task) {
    return testing::failureOf([&] { runTask(loop, std::move(task)); });
  }

  testing::VirtualLoop loop;
};

// Both tasks are created before either runs, so both wait on the same pending opening; the
// counters below show that only one initialisation and one client creation came of it.
TEST_F(TokenVaultTest, CallsBeforeTheOpeningHasEndedShareIt) {
  FakeTokenVault vault;
  Task<std::optional<std::string>> read = vault.get();
  Task<void> stored = vault.set("tok-1");
  // The read made first sees no token even though the set was created before it ran; only a get
  // made after the set has finished sees the stored token.
  EXPECT_EQ(runTask(loop, read), std::nullopt);
  runTask(loop, stored);
  EXPECT_EQ(runTask(loop, vault.get()), "tok-1");

  EXPECT_EQ(vault.initialisations, 1);
  EXPECT_EQ(vault.snapshotPath, "/home/player/.config/quillmark/token.hold");
  EXPECT_EQ(vault.passphrase, interfaceSettings().vaultPassword);
  EXPECT_EQ(vault.clientsCreated, 1);  // a new vault has no client yet
}

TEST_F(TokenVaultTest, ASavedVaultKeepsItsClient) {
  FakeTokenVault vault("tok-1");
  EXPECT_EQ(runTask(loop, vault.get()), "tok-1");
  EXPECT_EQ(vault.clientsCreated, 0);
}

TEST_F(TokenVaultTest, AFailedOpeningIsKeptForTheRun) {
  FakeTokenVault vault("tok-1");
  vault.openFailure = "cannot open the vault /x/token.hold: the vault snapshot is damaged";
  EXPECT_EQ(failureOf(vault.get()), *vault.openFailure);

  vault.openFailure.reset();  // the file is mended meanwhile: this run does not look again
  EXPECT_EQ(failureOf(vault.get()),
            "cannot open the vault /x/token.hold: the vault snapshot is damaged");
  EXPECT_EQ(failureOf(vault.set("tok-2")),
            "cannot open the vault /x/token.hold: the vault snapshot is damaged");
  // Three failing calls, but still one initialisation: the failure is kept, not retried, so set
  // neither changes the stored token nor saves.
  EXPECT_EQ(vault.initialisations, 1);
  EXPECT_EQ(vault.token, "tok-1");
  EXPECT_EQ(vault.saves, 0);
}

TEST_F(TokenVaultTest, ARecordWithoutBytesIsNoToken) {
  // A stored record holding zero bytes reads back as no token at all, not as an empty string.
  FakeTokenVault vault("");
  EXPECT_EQ(runTask(loop, vault.get()), std::nullopt);
}

TEST_F(TokenVaultTest, ATokenComesBackAsTheUtf8TextItWas) {
  FakeTokenVault vault;
  const std::string token = "t\xc3\xb6k\xe2\x82\xac-\xf0\x9f\x94\x91";
  runTask(loop, vault.set(token));
  EXPECT_EQ(vault.token, token);
  EXPECT_EQ(runTask(loop, vault.get()), token);
}

TEST_F(TokenVaultTest, SettingStoresOrRemovesAndAlwaysSaves) {
  const struct {
    const char* what;
    std::optional<std::string> before;
    std::optional<std::string> given;
    std::optional<std::string> after;
  } cases[] = {
      {"a token over none", std::nullopt, "tok-2", "tok-2"},
      {"a token over another", "tok-1", "tok-2", "tok-2"},
      {"none removes", "tok-1", std::nullopt, std::nullopt},
      {"the empty text removes", "tok-1", "", std::nullopt},
      {"removing what is not there", std::nullopt, std::nullopt, std::nullopt},
  };
  // Each case starts from a fresh vault, so saves == 1 means exactly one save per set, even when
  // there was nothing to remove.
  for (const auto& c : cases) {
    FakeTokenVault vault(c.before);
    runTask(loop, vault.set(c.given));
    EXPECT_EQ(vault.token, c.after) << c.what;
    EXPECT_EQ(vault.saves, 1) << c.what;
  }
}

TEST_F(TokenVaultTest, AFailedReadOrSaveReachesTheCaller) {
  FakeTokenVault vault("tok-1");
  vault.getFailure = "the vault service is gone";
  EXPECT_EQ(failureOf(vault.get()), "the vault service is gone");
  vault.setFailure = "cannot write /x/token.hold: No space left on device";
  EXPECT_EQ(failureOf(vault.set("tok-2")), "cannot write /x/token.hold: No space left on device");
  EXPECT_EQ(failureOf(vault.set(std::nullopt)),
            "cannot write /x/token.hold: No space left on device");
  // Neither failed set touched the token the vault held before.
  EXPECT_EQ(vault.token, "tok-1");
}

}  // namespace
}  // namespace quillmark
