#include "platform/linux/application.hpp"

#include <gtest/gtest.h>

#include <memory>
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
// cancels itself through the grants it was checked against), so the work
// still pending at the end, what stopping the services posts and what a
// service posts as it goes are all dropped before the older services go.
TEST(Application, WorkPendingAtTheEndIsDroppedWhileTheServicesItMayReachStillExist) {
  struct LogsWhenDropped {
    std::vector<std::string>& log;
    std::string what;
    ~LogsWhenDropped() { log.push_back("dropped " + what); }
  };
  // Leaves work pending on the loop as it stops and as it goes, as the HTTP
  // client does with the exchanges it fails.
  class PostingService final : public ShellService {
   public:
    explicit PostingService(std::vector<std::string>& log) : log_(log) {}
    ~PostingService() override {
      log_.push_back("gone posting");
      pend("as it went");
    }
    void initialise(Application& application) override { loop_ = &application.loop(); }
    void stop() override {
      log_.push_back("stopped posting");
      pend("at its stop");
    }
    void pend(const std::string& what) {
      auto pending = std::make_shared<LogsWhenDropped>(log_, what);
      loop_->post([pending] {});
    }

   private:
    std::vector<std::string>& log_;
    Loop* loop_ = nullptr;
  };
  std::vector<std::string> log;
  std::unique_ptr<Application> application =
      ApplicationBuilder()
          .service(std::make_unique<LoggingService>("grants", log))
          .service(std::make_unique<PostingService>(log))
          .build(build_context({}), {});
  auto pending = std::make_shared<LogsWhenDropped>(log, "pending");
  application->loop().post([pending] {});
  pending.reset();

  application.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"dropped pending", "stopped posting", "stopped grants",
                                           "dropped at its stop", "gone posting",
                                           "dropped as it went", "gone grants"}));
}

}  // namespace
}  // namespace quillmark
