#include "platform/linux/application.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// Work left on the loop, which notes when it is dropped unrun.
std::function<void()> pendingWork(std::vector<std::string>& log, std::string what) {
  auto marker = std::shared_ptr<void>(nullptr, [&log, what](void*) { log.push_back("dropped " + what); });
  return [marker] {};
}

class LoggingService final : public ShellService {
 public:
  LoggingService(std::string name, std::vector<std::string>& log, bool leavesWork = false)
      : name_(std::move(name)), log_(log), leavesWork_(leavesWork) {}
  ~LoggingService() override {
    log_.push_back("gone " + name_);
    if (leavesWork_) application_->loop().post(pendingWork(log_, "left by " + name_));
  }

  void initialise(Application& application) override { application_ = &application; }
  void stop() override {
    log_.push_back("stopped " + name_);
    if (leavesWork_) application_->loop().post(pendingWork(log_, "posted at the stop of " + name_));
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool leavesWork_;
  Application* application_ = nullptr;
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

// Dropped work unwinds into what it used: it goes while the services it may
// reach, those registered before the one that left it, still exist.
TEST(Application, PendingWorkIsDroppedBeforeTheServicesItMayReachGo) {
  std::vector<std::string> log;
  std::unique_ptr<Application> application =
      ApplicationBuilder()
          .service(std::make_unique<LoggingService>("first", log))
          .service(std::make_unique<LoggingService>("second", log, true))
          .build(build_context({}), {});
  application->loop().post(pendingWork(log, "waiting"));

  application.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"dropped waiting", "stopped second", "stopped first",
                                           "dropped posted at the stop of second", "gone second",
                                           "dropped left by second", "gone first"}));
}

// The program's own work ends first, while everything it may reach is there.
TEST(Application, TheEndingStepRunsBeforeAnythingGoes) {
  std::vector<std::string> log;
  std::unique_ptr<Application> application =
      ApplicationBuilder()
          .service(std::make_unique<LoggingService>("first", log))
          .onEnded([&log](Application&) { log.push_back("ended"); })
          .build(build_context({}), {});
  application->loop().post(pendingWork(log, "waiting"));

  application.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"ended", "dropped waiting", "stopped first", "gone first"}));
}

}  // namespace
}  // namespace quillmark
