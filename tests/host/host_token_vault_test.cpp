// The token vault port on the real vault service, in a temporary data folder.
// Saves seal at a work factor of 10 here; one test saves through the program's
// own set-up step, at 19.
#include "host/host_token_vault.hpp"

#include "host/host.hpp"
#include "platform/embedded_assets.hpp"
#include "platform/vault/vaults.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/host/main_context.hpp"
#include "tests/support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace quillmark {
namespace {

namespace fs = std::filesystem;
using testing::finishOnMainContext;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::readAll;

constexpr int kTestWorkFactor = 10;
const std::string kToken = "tok-Secret-\xc3\xb6-4711";

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> entriesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<Application> makeApplication() {
  ApplicationContext context = build_context(embeddedAssets());
  context.windows.clear();
  return ApplicationBuilder().build(std::move(context), {});
}

// One run of the program as far as the vault goes: its application with the
// vault service registered, and the port.
struct ProgramRun {
  explicit ProgramRun(bool registerVault = true) : application(makeApplication()) {
    if (registerVault) {
      application->addService(std::make_unique<VaultService>(
          vaultSaltFile(application->context().package.identifier), kTestWorkFactor));
    }
  }

  std::unique_ptr<Application> application;
  HostTokenVault tokens{*application};
};

template <typename T>
std::string failureOf(Task<T> task) {
  return testing::failureOf([&] { finishOnMainContext(std::move(task)); });
}

class HostTokenVaultTest : public ::testing::Test {
 protected:
  HostTokenVaultTest() {
    ::setenv("XDG_CONFIG_HOME", (temp.path() + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
  }
  ~HostTokenVaultTest() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
  }

  // Every file below the temporary folder, by path.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
      if (entry.is_regular_file()) found[entry.path()] = readAll(entry.path());
    }
    return found;
  }

  testing::TempDir temp;
  const std::string identifier = build_context(embeddedAssets()).package.identifier;
  const std::string snapshot = temp.path() + "/config/" + identifier + "/token.hold";
  const std::string salt = temp.path() + "/data/" + identifier + "/salt.txt";
};

TEST_F(HostTokenVaultTest, TheTokenIsKeptForTheNextRun) {
  {
    ProgramRun run;
    EXPECT_EQ(finishOnMainContext(run.tokens.get()), std::nullopt);
    EXPECT_EQ(readAll(salt).size(), 32u);
    EXPECT_FALSE(fs::exists(snapshot));  // nothing to keep until a token is set

    finishOnMainContext(run.tokens.set(kToken));
    EXPECT_EQ(finishOnMainContext(run.tokens.get()), kToken);
    EXPECT_THAT(readAll(snapshot), Not(HasSubstr(kToken)));
  }

  // A new process opens the same vault and reads the token.
  testing::ChildProcess probe(
      {std::string(QUILLMARK_BIN_DIR) + "/token_vault_probe"},
      {{"XDG_CONFIG_HOME", temp.path() + "/config"}, {"XDG_DATA_HOME", temp.path() + "/data"}});
  ASSERT_EQ(probe.waitForExit(std::chrono::seconds(60)), 0) << probe.errors();
  EXPECT_EQ(probe.output(), "token: " + kToken + "\n");

  // A sign-out leaves the vault with its client and no token.
  ProgramRun later;
  finishOnMainContext(later.tokens.set(std::nullopt));
  ProgramRun after;
  EXPECT_EQ(finishOnMainContext(after.tokens.get()), std::nullopt);
}

TEST_F(HostTokenVaultTest, APageReloadKeepsThePortAndItsOpening) {
  ProgramRun run;
  finishOnMainContext(run.tokens.set(kToken));

  // The next page of the process gets the same port: its opening stands.
  EXPECT_EQ(finishOnMainContext(run.tokens.get()), kToken);

  // A port of its own would have to open the vault again, which the service refuses.
  HostTokenVault perPage(*run.application);
  EXPECT_THAT(failureOf(perPage.get()), HasSubstr("is open already"));
  EXPECT_EQ(finishOnMainContext(run.tokens.get()), kToken);
}

TEST_F(HostTokenVaultTest, AVaultThatCannotBeOpenedIsRefusedAndKeptAsItWas) {
  {
    ProgramRun run;
    finishOnMainContext(run.tokens.set(kToken));
  }
  const std::string good = readAll(snapshot);
  const std::string goodSalt = readAll(salt);
  std::string flipped = good;
  flipped[good.size() - 20] ^= 0x01;

  // Made with the same salt and another pass phrase, as another build would.
  const std::string otherPhrase = temp.path() + "/other/token.hold";
  {
    Vaults other(salt, kTestWorkFactor);
    other.initialise(otherPhrase, SecretBytes(std::string_view("another-pass-phrase-x")));
    other.createClient(otherPhrase, "recorder");
    other.writeRecord(otherPhrase, "recorder", "token", kToken);
    other.save(otherPhrase);
  }

  const struct {
    const char* what;
    std::string bytes;
    std::string saltBytes;
    const char* message;
  } cases[] = {
      {"a changed byte", flipped, goodSalt, "payload is damaged"},
      {"cut short", good.substr(0, good.size() - 3), goodSalt, "payload is damaged"},
      {"a foreign file", "{\"token\": \"not a vault\"}\n", goodSalt, "does not start with PARTI"},
      {"another salt", good, std::string(32, 's'), "another pass phrase or salt?"},
      {"another pass phrase", readAll(otherPhrase), goodSalt, "another pass phrase or salt?"},
      {"a salt of 31 bytes", good, std::string(31, 's'), "has no key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeAll(snapshot, c.bytes);
    writeAll(salt, c.saltBytes);
    ::testing::internal::CaptureStderr();
    ProgramRun run;
    const std::string message = failureOf(run.tokens.get());
    EXPECT_THAT(message, HasSubstr(c.message));
    EXPECT_EQ(failureOf(run.tokens.set("tok-new")), message);  // the same, not tried again
    EXPECT_THAT(message, Not(HasSubstr(kToken)));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), Not(HasSubstr(kToken)));
    EXPECT_EQ(readAll(snapshot), c.bytes);
    EXPECT_EQ(readAll(salt), c.saltBytes);
    EXPECT_EQ(entriesIn(fs::path(snapshot).parent_path()), std::vector<std::string>{"token.hold"});
  }
  fs::remove_all(temp.path() + "/other");
  for (const auto& [path, bytes] : files()) EXPECT_THAT(bytes, Not(HasSubstr(kToken))) << path;
}

TEST_F(HostTokenVaultTest, AFailedSaveFailsTheSetAndSaysNothingOfTheToken) {
  ProgramRun run;
  finishOnMainContext(run.tokens.set("tok-old"));
  const std::string former = readAll(snapshot);

  // A folder where the snapshot is: the rename over it fails, even for root.
  fs::remove(snapshot);
  fs::create_directories(snapshot + "/in-the-way");
  ::testing::internal::CaptureStderr();
  const std::string message = failureOf(run.tokens.set(kToken));
  EXPECT_THAT(message, HasSubstr("cannot write " + snapshot));
  EXPECT_THAT(message, Not(HasSubstr(kToken)));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), Not(HasSubstr(kToken)));
  EXPECT_EQ(entriesIn(fs::path(snapshot).parent_path()), std::vector<std::string>{"token.hold"});
  EXPECT_FALSE(former.empty());
  for (const auto& [path, bytes] : files()) EXPECT_THAT(bytes, Not(HasSubstr(kToken))) << path;
}

TEST_F(HostTokenVaultTest, TheVaultIsThereOnlyAfterTheSetUpStep) {
  ProgramRun run(false);
  EXPECT_EQ(failureOf(run.tokens.get()),
            "the encrypted vault cannot be used before the set-up step has run");
  EXPECT_FALSE(fs::exists(salt));
}

TEST_F(HostTokenVaultTest, TheProgramsSetUpSavesAtTheFormatsWorkFactor) {
  ProgramRun run(false);
  setup_app(*run.application);
  finishOnMainContext(run.tokens.set(kToken), std::chrono::seconds(120));
  const std::string saved = readAll(snapshot);
  ASSERT_GT(saved.size(), 7u);
  EXPECT_EQ(saved.substr(0, 7), std::string("PARTI\x03\x00", 7));
  EXPECT_THAT(saved, HasSubstr("\n-> scrypt "));
  EXPECT_THAT(saved, HasSubstr(" 19\n"));
  EXPECT_EQ(finishOnMainContext(run.tokens.get()), kToken);
}

}  // namespace
}  // namespace quillmark
