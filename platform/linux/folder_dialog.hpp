// FolderDialog: the system's native folder chooser. pickFolder() opens it over
// the window "main" (when there is one) and, when the user has answered,
// calls back once on the main thread: with the chosen folder, or none when the
// user cancelled. A chosen folder is granted first, with everything below it,
// for every file operation; when granting fails the callback gets that failure
// and no folder. A driven run of a test build answers without showing it
// (platform/linux/automation.hpp).
#pragma once

#include "platform/linux/application.hpp"

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace quillmark {

class FolderDialog final : public ShellService {
 public:
  using Grant = std::function<void(const std::string& folder)>;
  using Done = std::function<void(std::optional<std::string> folder, std::exception_ptr failure)>;

  explicit FolderDialog(Grant grant) : grant_(std::move(grant)) {}

  void initialise(Application& application) override { application_ = &application; }

  void pickFolder(const std::string& title, Done done);

 private:
  Grant grant_;
  Application* application_ = nullptr;
};

}  // namespace quillmark
