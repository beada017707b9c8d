#include "host/host_services.hpp"

#include "platform/embedded_assets.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

namespace quillmark {
namespace {

// Holds work on the shared workers until the application starts to quit, as a
// long read would: like every host service, it shares the host access.
class QuitGate final : public ShellService {
 public:
  explicit QuitGate(std::shared_ptr<HostAccess> access) : access_(std::move(access)) {}
  ~QuitGate() override { open(); }

  void initialise(Application&) override {}
  void stop() override { open(); }

  HostAccess& access() { return *access_; }
  std::shared_future<void> opened() const { return opened_; }

 private:
  void open() {
    if (std::exchange(open_, true)) return;
    gate_.set_value();
  }

  std::shared_ptr<HostAccess> access_;
  std::promise<void> gate_;
  std::shared_future<void> opened_ = gate_.get_future().share();
  bool open_ = false;
};

// Quitting with file work running and queued: every check that still runs
// finds the folders granted at run time, never freed ones.
TEST(HostServices, QuittingWithFileWorkQueuedChecksOnlyLiveGrants) {
  testing::TempDir temp;
  ::setenv("XDG_DATA_HOME", (temp.path() + "/share").c_str(), 1);
  const std::string granted = temp.path() + "/Games/World of Warcraft";

  ApplicationContext context = build_context(embeddedAssets());
  context.windows.clear();
  auto scopes = std::make_unique<PersistedScopeService>();
  PersistedScopeService* folders = scopes.get();
  auto access = std::make_shared<HostAccess>(*folders);
  auto files = std::make_unique<FileService>(access);
  FileService* fileService = files.get();
  auto gate = std::make_unique<QuitGate>(access);
  QuitGate* quitGate = gate.get();
  access.reset();
  std::unique_ptr<Application> application = ApplicationBuilder()
                                                 .service(std::move(scopes))
                                                 .service(std::move(files))
                                                 .service(std::move(gate))
                                                 .build(context, {});
  folders->scope().add(granted);

  const AccessGuard& guard = quitGate->access().guard(*application);
  std::atomic<int> started = 0;
  std::promise<void> running;
  std::atomic<int> checked = 0;
  std::atomic<int> allowed = 0;
  // More held work than the shared pool has threads, so the file operations
  // after it wait in the queue.
  for (int i = 0; i < 8; ++i) {
    quitGate->access().pool().submit([&, opened = quitGate->opened()] {
      if (started++ == 0) running.set_value();
      opened.wait();
      ++checked;
      try {
        guard.checkPath(commands::kExists, granted + "/_retail_");
        ++allowed;
      } catch (const std::exception&) {
      }
    });
  }
  for (int i = 0; i < 8; ++i) fileService->port().exists(granted + "/_retail_").detach();
  running.get_future().wait();

  application.reset();
  EXPECT_GE(checked, 1) << "the work running at quit was not waited for";
  EXPECT_EQ(allowed, checked);
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace quillmark
