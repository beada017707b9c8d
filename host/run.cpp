#include "host/host.hpp"

#include "host/host_services.hpp"
#include "host/large_stack_thread.hpp"
#include "host/host_token_vault.hpp"
#include "host/window_session.hpp"
#include "platform/embedded_assets.hpp"
#include "platform/fail_fast.hpp"
#include "platform/linux/child_environment.hpp"
#include "platform/linux/chunk_pages.hpp"
#include "platform/linux/command_line_service.hpp"
#include "platform/linux/folder_dialog.hpp"
#include "platform/linux/persisted_scope_service.hpp"
#include "platform/linux/process_arguments.hpp"
#include "platform/linux/process_control_service.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/updater/updater_service.hpp"

#include <malloc.h>

#include <memory>
#include <optional>

namespace quillmark {

namespace {

constexpr std::size_t kConfigurationStack = 8 * 1024 * 1024;
// Blocks from this size up (a saved-data file's bytes, its delta, the upload's
// body) get pages of their own, which go back to the system when freed.
constexpr int kOwnPagesFrom = 1024 * 1024;

// The configuration is built once, on its own thread with an 8 MiB stack,
// while the main thread waits for it.
ApplicationContext buildConfiguration() {
  std::optional<ApplicationContext> context;
  std::string failure;
  bool ran = runOnOwnThread("configuration", kConfigurationStack, [&]() noexcept {
    try {
      context = build_context(embeddedAssets());
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  if (!ran) failFast("cannot create a thread with an 8 MiB stack to build the configuration");
  if (!context) failFast(failure);
  return std::move(*context);
}

}  // namespace

void run() {
  // Before any other thread, and before the web engine starts its processes.
  setWebEngineOptions();
  // glibc raises this bound to the size of each large block freed, so that the
  // next 20 MiB file lands in an arena, often a worker thread's, whose free top
  // is given back neither on free nor by malloc_trim: four workers kept up to
  // four files' worth. A fixed bound keeps large blocks out of the arenas.
  mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
  setSavedChunkPages(chunkPages());
  ApplicationBuilder builder;
  auto scopes = std::make_unique<PersistedScopeService>();
  PersistedScopeService* grantedFolders = scopes.get();
  auto access = std::make_shared<HostAccess>(*grantedFolders);
  auto opener = std::make_unique<OpenerService>(access);
  OpenerService* links = opener.get();
  builder.service(std::make_unique<SingleInstance>(&on_second_instance))
      .service(std::make_unique<FileService>(access))
      .service(std::move(scopes))
      .service(std::make_unique<FolderDialog>(
          [grantedFolders](const std::string& folder) { grantedFolders->scope().add(folder); }))
      .service(std::make_unique<HttpFetchService>(access))
      .service(std::move(opener))
      .service(std::make_unique<ProcessRunnerService>(access))
      .service(std::make_unique<SettingsStoreService>(access))
      .service(std::make_unique<OsFactsService>(access))
      .service(std::make_unique<ProcessControlService>())
      .service(std::make_unique<CommandLineService>())
      .service(std::make_unique<AutostartService>(access))
      .service(std::make_unique<UpdaterService>());
  access.reset();
  builder.setup(&setup_app);

  // One interface for the process, made with the first page: a page loaded
  // again after its web process died attaches to it (and the vault, too,
  // opens once per process).
  std::unique_ptr<WindowSession> session;
  builder.onPageCommitted([&session, links](Application& application, MainWindow& window) {
    if (session) return;
    // Links the page opens go to the system browser, as far as the opener's grant reaches.
    window.webView().onLinkOpened(
        [links](const std::string& url) { links->port().openUrl(url).detach(); });
    session = std::make_unique<WindowSession>(application, window,
                                              std::make_shared<HostTokenVault>(application));
  });
  // Quitting (or an update's install) ends the core before the services go.
  builder.onEnded([&session](Application&) {
    if (session) session->end();
  });

  ApplicationContext context = buildConfiguration();
  std::unique_ptr<Application> application;
  try {
    application = builder.build(std::move(context), processArguments());
  } catch (const std::exception& e) {
    failFast(std::string("error while running the Quillmark: ") + e.what());
  }
  Application::run(std::move(application));
}

void entry_point() { run(); }

}  // namespace quillmark
