#include "platform/linux/application.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

class LoggingService final : public ShellService {
 public:
  LoggingService(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  ~LoggingService() override { log_.push_back("gone " + name_); }

  void initialise(Application&) override {}
  void stop() override { log_.push_back("stopped " + name_); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// A service's workers may use any service registered before it, so all of them
// stop before the first one goes, and they go newest first.
TEST(Application, QuittingStopsEveryServiceBeforeAnyGoesAndTheyGoNewestFirst) {
  std::vector<std::string> log;
  std::unique_ptr<Application> application =
      ApplicationBuilder()
          .service(std::make_unique<LoggingService>("first", log))
          .service(std::make_unique<LoggingService>("second", log))
          .build(build_context({}), {});
  application->addService(std::make_unique<LoggingService>("added", log));

  application.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"stopped added", "stopped second", "stopped first",
                                           "gone added", "gone second", "gone first"}));
}

// What a dropped coroutine holds may reach a service as it goes (a transfer
// cancels itself), so pending work is dropped after the services stop and
// before they go.
TEST(Application, WorkPendingAtTheEndIsDroppedWhileTheServicesStillExist) {
  struct LogsWhenDropped {
    std::vector<std::string>& log;
    ~LogsWhenDropped() { log.push_back("dropped"); }
  };
  std::vector<std::string> log;
  std::unique_ptr<Application> application =
      ApplicationBuilder().service(std::make_unique<LoggingService>("http", log)).build(build_context({}), {});
  auto pending = std::make_shared<LogsWhenDropped>(log);
  application->loop().post([pending] {});
  pending.reset();

  application.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"stopped http", "dropped", "gone http"}));
}

// Work still pending when the program ends is dropped, and what a dropped
// coroutine failed with is reported then. The handler a page installed writes
// into that page's window, which has gone by then: such failures go to
// standard error instead.
TEST(Application, FailuresReportedWhileItGoesDoNotReachTheHandlerSetWhileItRan) {
  struct FailsWhenDropped {
    ~FailsWhenDropped() {
      reportUnhandledFailure(std::make_exception_ptr(std::runtime_error("dropped")));
    }
  };
  std::vector<std::string> log;
  std::unique_ptr<Application> application = ApplicationBuilder().build(build_context({}), {});
  setUnhandledFailureHandler([&log](std::exception_ptr) { log.push_back("handled"); });
  auto dropped = std::make_shared<FailsWhenDropped>();
  application->loop().post([dropped] {});
  dropped.reset();

  application.reset();
  EXPECT_EQ(log, std::vector<std::string>{});
}

}  // namespace
}  // namespace quillmark
