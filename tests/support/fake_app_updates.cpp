/*
 * Answers the update port from the public fields. check records "check", may wait on checkGate,
 * then on a later turn yields a FakeHandle for the offered version or null. Each handle step
 * records "<step> <version>" as soon as it is called. Whether that step fails is fixed at that
 * moment, but the failure is delivered on a later turn.
 */
#include "tests/support/fake_app_updates.hpp"

#include "tests/support/later.hpp"

#include <stdexcept>

namespace quillmark::testing {

namespace {

class FakeHandle final : public UpdateHandle {
 public:
  FakeHandle(FakeAppUpdates& port, std::string version) : port_(port), version_(std::move(version)) {}

  std::string version() const override { return version_; }
  Task<void> download() override {
    return step("download", port_.failDownload.contains(version_), "no network");
  }
  Task<void> install() override {
    if (port_.onInstall) port_.onInstall();
    return step("install", port_.failInstall.contains(version_), "disk full");
  }
  Task<void> close() override { return step("close", false, ""); }

 private:
  Task<void> step(std::string what, bool fails, std::string failure) {
    port_.calls.push_back(what + " " + version_);
    return later([fails, failure] {
      if (fails) throw std::runtime_error(failure);
    });
  }

  // The handle refers to its port, which must outlive it.
  FakeAppUpdates& port_;
  std::string version_;
};

}  // namespace

Task<std::string> FakeAppUpdates::currentVersion() {
  return later([this] {
    if (!current) throw std::runtime_error("no version");
    return *current;
  });
}

Task<std::shared_ptr<UpdateHandle>> FakeAppUpdates::check() {
  calls.push_back("check");
  if (checkGate) co_await checkGate->task();
  // Read only after the gate opens, so a test can change failCheck or offered while the check is
  // held.
  bool fails = failCheck;
  std::optional<std::string> offer = offered;
  Task<std::shared_ptr<UpdateHandle>> answer =
      later([this, fails, offer]() -> std::shared_ptr<UpdateHandle> {
        if (fails) throw std::runtime_error("the feed is down");
        if (!offer) return nullptr;
        return std::make_shared<FakeHandle>(*this, *offer);
      });
  co_return co_await answer;
}

Task<void> FakeAppUpdates::relaunch() {
  calls.push_back("relaunch");
  return later([] {});
}

}  // namespace quillmark::testing
