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

}  // namespace
}  // namespace quillmark
