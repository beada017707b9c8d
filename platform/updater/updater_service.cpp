/*
 * Creates the Updater when the shell initialises the service; updater() dereferences it, so it is
 * usable only afterwards.
 */
#include "platform/updater/updater_service.hpp"

namespace quillmark {

void UpdaterService::initialise(Application& application) {
  const ApplicationContext& context = application.context();
  updater_.emplace(context.services.updater, context.package.version,
                   target_.empty() ? application.executable() : target_);
}

}  // namespace quillmark
