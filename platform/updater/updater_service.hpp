// UpdaterService: the updater as a service of the window shell, made at
// initialisation from the record's update settings and package version. An
// install replaces `target`, by default the executable this process started
// from. Main thread only.
#pragma once

#include "platform/linux/application.hpp"
#include "platform/updater/updater.hpp"

#include <optional>
#include <string>

namespace quillmark {

class UpdaterService final : public ShellService {
 public:
  explicit UpdaterService(std::string target = {}) : target_(std::move(target)) {}

  // Throws what the Updater's constructor throws.
  void initialise(Application& application) override;
  void stop() override {
    if (updater_) updater_->stop();
  }

  Updater& updater() { return *updater_; }

 private:
  std::string target_;
  std::optional<Updater> updater_;
};

}  // namespace quillmark
