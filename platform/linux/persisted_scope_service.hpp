// PersistedScopeService: the folders the user granted at run time (a folder
// picked in the folder dialog), restored from the application data folder when
// the application is built and kept there across starts.
#pragma once

#include "platform/linux/application.hpp"
#include "platform/persisted_scope.hpp"

#include <memory>

namespace quillmark {

class PersistedScopeService final : public ShellService {
 public:
  void initialise(Application& application) override {
    scope_ = std::make_unique<PersistedScope>(
        PersistedScope::defaultFile(application.context().package.identifier));
  }

  // Valid once the application is built.
  PersistedScope& scope() { return *scope_; }

 private:
  std::unique_ptr<PersistedScope> scope_;
};

}  // namespace quillmark
