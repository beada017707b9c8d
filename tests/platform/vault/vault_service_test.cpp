/*
 * Tests VaultService, which runs vault operations as Tasks on a VirtualLoop. Calls made without
 * awaiting the earlier ones must still take effect in the order they were made, and a failed task
 * must not stop the ones queued after it. finish waits in real time for a task and returns its
 * result or rethrows its error; failureOf turns that error into its message. Constructing the
 * service touches no file, and the salt is made only when a vault is initialised.
 */
#include "platform/vault/vault_service.hpp"

#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace quillmark {
namespace {

using ::testing::HasSubstr;

// A save is one scrypt: allow for a busy machine.
template <typename T>
T finish(testing::VirtualLoop& loop, Task<T> task) {
  // Polls in real time for up to 120 seconds, then runTask yields the result or rethrows the
  // task's exception.
  if (!testing::waitUntil(loop, [&task] { return task.done(); }, std::chrono::seconds(120))) {
    throw std::runtime_error("the vault did not answer");
  }
  return testing::runTask(loop, task);
}

// Returns the exception's message, or an empty string if the task succeeded.
template <typename T>
std::string failureOf(testing::VirtualLoop& loop, Task<T> task) {
  try {
    finish(loop, std::move(task));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Members are built in declaration order, so temp exists before snapshot and service use its path,
// and service is destroyed first; work factor 10 keeps saves quick.
class VaultServiceTest : public ::testing::Test {
 protected:
  testing::TempDir temp;
  testing::VirtualLoop loop;
  const std::string snapshot = temp.path() + "/token.hold";
  VaultService service{temp.path() + "/salt.txt", 10};  // after the loop its work reports to
};

TEST_F(VaultServiceTest, OverlappingCallsRunInTheOrderTheyWereMade) {
  // Any client call before initialiseVault fails.
  EXPECT_THAT(failureOf(loop, service.createClient(snapshot, "recorder")),
              HasSubstr("is not initialised"));

  // None is awaited before the next is made, as when the port does not wait.
  Task<void> opened = service.initialiseVault(snapshot, "alpha-bravo-charlie-x");
  Task<void> created = service.createClient(snapshot, "recorder");
  Task<void> createdAgain = service.createClient(snapshot, "recorder");
  Task<void> first = service.writeRecord(snapshot, "recorder", "token", "first");
  Task<void> saved = service.save(snapshot);
  Task<void> second = service.writeRecord(snapshot, "recorder", "token", "second");
  Task<std::optional<std::string>> read = service.readRecord(snapshot, "recorder", "token");
  Task<void> removed = service.removeRecord(snapshot, "recorder", "token");
  Task<std::optional<std::string>> readAfter = service.readRecord(snapshot, "recorder", "token");

  finish(loop, opened);
  finish(loop, created);
  // The duplicate client fails, yet every task queued after it still runs.
  EXPECT_THAT(failureOf(loop, createdAgain), HasSubstr("already"));
  finish(loop, first);
  finish(loop, saved);
  finish(loop, second);
  // The read was made after the second write, so it sees "second".
  EXPECT_EQ(finish(loop, read), "second");
  finish(loop, removed);
  EXPECT_EQ(finish(loop, readAfter), std::nullopt);

  // The save ran after the first write and before the second.
  Vaults reopened(service.saltPath(), 10);
  reopened.initialise(snapshot, SecretBytes(std::string_view("alpha-bravo-charlie-x")));
  EXPECT_EQ(reopened.readRecord(snapshot, "recorder", "token"), "first");
}

// Initialising makes the salt file, but no snapshot appears until a save.
TEST_F(VaultServiceTest, MakingTheServiceTouchesNoFile) {
  EXPECT_EQ(service.saltPath(), temp.path() + "/salt.txt");
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
  finish(loop, service.initialiseVault(snapshot, "alpha-bravo-charlie-x"));
  EXPECT_TRUE(std::filesystem::exists(temp.path() + "/salt.txt"));
  EXPECT_FALSE(std::filesystem::exists(snapshot));
}

}  // namespace
}  // namespace quillmark
