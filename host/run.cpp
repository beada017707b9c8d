#include "host/host.hpp"

#include "host/large_stack_thread.hpp"
#include "host/stand_in_configuration.hpp"
#include "host/stand_in_interface.hpp"
#include "platform/fail_fast.hpp"
#include "platform/linux/command_line_service.hpp"
#include "platform/linux/folder_dialog.hpp"
#include "platform/linux/process_arguments.hpp"
#include "platform/linux/process_control_service.hpp"
#include "platform/linux/single_instance.hpp"

#include <memory>
#include <optional>

namespace quillmark {

namespace {

constexpr std::size_t kConfigurationStack = 8 * 1024 * 1024;

// The configuration is built once, on its own thread with an 8 MiB stack, while
// the main thread waits for it.
ShellSettings buildConfiguration() {
  std::optional<ShellSettings> settings;
  std::string failure;
  bool ran = runOnOwnThread("configuration", kConfigurationStack, [&]() noexcept {
    try {
      settings = standInShellSettings(embeddedTable());
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  if (!ran) failFast("cannot create a thread with an 8 MiB stack to build the configuration");
  if (!settings) failFast(failure);
  return std::move(*settings);
}

}  // namespace

void run() {
  ApplicationBuilder builder;
  builder.service(std::make_unique<SingleInstance>(&on_second_instance))
      .service(std::make_unique<FolderDialog>([](const std::string&) {}))
      .service(std::make_unique<ProcessControlService>())
      .service(std::make_unique<CommandLineService>(&matchStandInCommandLine));
  builder.setup(&setup_app);

  std::unique_ptr<StandInInterface> interface;
  builder.onPageCommitted([&interface](Application& application, MainWindow& window) {
    interface = std::make_unique<StandInInterface>(application, window);
  });

  ShellSettings settings = buildConfiguration();
  std::unique_ptr<Application> application;
  try {
    application = builder.build(std::move(settings), processArguments());
  } catch (const std::exception& e) {
    failFast(std::string("error while running the Quillmark: ") + e.what());
  }
  Application::run(std::move(application));
}

void entry_point() { run(); }

}  // namespace quillmark
