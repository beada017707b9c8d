/*
 * Uses GApplication's session-bus registration to keep one running instance per session.
 */
#include "platform/linux/single_instance.hpp"

#include "platform/linux/argument_vector.hpp"

#include <cstdlib>
#include <stdexcept>

namespace quillmark {

SingleInstance::SingleInstance(Callback onSecondInstance)
    : onSecondInstance_(std::move(onSecondInstance)) {}

void SingleInstance::initialise(Application& application) {
  GApplication* app = G_APPLICATION(application.gtkApplication());
  // Clearing NON_UNIQUE makes registration claim the identifier instead of skipping uniqueness.
  g_application_set_flags(app, static_cast<GApplicationFlags>(g_application_get_flags(app) &
                                                              ~G_APPLICATION_NON_UNIQUE));
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    std::string message = std::string("cannot claim the single instance: ") + error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  if (g_application_get_is_remote(app)) {
    // Hands the command line over and waits for the running instance to take it.
    ArgumentVector argv(application.arguments());
    // In the remote case, running the application forwards the command line to the owner. The
    // process then exits with that status before any service after this one starts.
    std::exit(g_application_run(app, argv.argc(), argv.argv()));
  }
  // The callback captures the application by reference, so it relies on the application outliving
  // this subscription.
  application.onSecondStart([this, &application](std::vector<std::string> arguments,
                                                 std::string directory) {
    onSecondInstance_(application, arguments, directory);
  });
}

}  // namespace quillmark
