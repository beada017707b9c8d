#include "platform/linux/application.hpp"

#include "platform/fail_fast.hpp"
#include "platform/linux/argument_vector.hpp"
#include "platform/linux/child_environment.hpp"
#include "platform/linux/process_arguments.hpp"
#include "ui/async/loop.hpp"

#include <cstdlib>
#include <exception>

namespace quillmark {

namespace {

// Starts `executable` with `arguments`, detached from us.
void startAgain(const std::string& executable, const std::vector<std::string>& arguments) {
  ArgumentVector argv(arguments, executable);
  GStrv environment = childEnvironment();
  g_spawn_async(nullptr, argv.argv(), environment, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                nullptr);
  g_strfreev(environment);
}

}  // namespace

Application::Application(ApplicationContext context, std::vector<std::string> arguments)
    : context_(std::move(context)),
      arguments_(std::move(arguments)),
      executable_(thisExecutable()),
      gtk_(gtk_application_new(context_.package.identifier.c_str(),
                               static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                              G_APPLICATION_NON_UNIQUE))),
      pageFiles_(context_.assets, context_.security) {
  g_signal_connect(gtk_, "command-line", G_CALLBACK(&Application::commandLine), this);
}

Application::~Application() {
  if (ended_) ended_(*this);
  // Pending work is dropped while what it may reach still exists (a dropped
  // coroutine unwinds into the windows and services): what is pending now,
  // what stopping the services posted, and what each service left as it
  // went, before the older services go.
  loop_.dropAllPending();
  // The page a failure handler writes into goes with its window.
  setUnhandledFailureHandler({});
  windows_.clear();
  for (auto it = services_.rbegin(); it != services_.rend(); ++it) (*it)->stop();
  loop_.dropAllPending();
  while (!services_.empty()) {
    services_.pop_back();
    loop_.dropAllPending();
  }
  g_object_unref(gtk_);
}

void Application::addService(std::unique_ptr<ShellService> service) {
  services_.push_back(std::move(service));
  services_.back()->initialise(*this);
}

MainWindow* Application::window(std::string_view label) const {
  for (auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

void Application::quit(int code, bool relaunch) {
  exitCode_ = code;
  relaunch_ = relaunch;
  g_application_quit(G_APPLICATION(gtk_));
}

int Application::commandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer self) {
  auto* app = static_cast<Application*>(self);
  // Our own command line needs nothing here; later starts are handed over.
  if (!g_application_command_line_get_is_remote(commandLine) || !app->onSecondStart_) return 0;
  gchar** argv = g_application_command_line_get_arguments(commandLine, nullptr);
  std::vector<std::string> arguments;
  for (gchar** arg = argv != nullptr && argv[0] != nullptr ? argv + 1 : argv; arg && *arg; ++arg) {
    arguments.emplace_back(*arg);
  }
  g_strfreev(argv);
  const gchar* directory = g_application_command_line_get_cwd(commandLine);
  app->onSecondStart_(std::move(arguments), directory != nullptr ? directory : "");
  return 0;
}

void Application::loopReady() {
  for (const WindowDefinition& definition : context_.windows) {
    if (!definition.createdAtStart) continue;
    auto window =
        std::make_unique<MainWindow>(gtk_, definition, context_.defaultWindowIcon, pageFiles_);
    MainWindow* created = window.get();
    window->onClosed([this] { quit(0); });
    window->webView().onPageCommitted([this, created] {
      if (pageCommitted_) pageCommitted_(*this, *created);
    });
    windows_.push_back(std::move(window));
    created->webView().load(definition.page);
    if (definition.visible) created->show();
  }
  if (setup_) {
    try {
      setup_(*this);
    } catch (const std::exception& e) {
      failFast(std::string("failed to run the set-up step: ") + e.what());
    }
  }
}

void Application::run(std::unique_ptr<Application> application) {
  Application& app = *application;
  // The program lives in the tray: no window needs to be open for it to run.
  g_application_hold(G_APPLICATION(app.gtk_));
  app.loop_.post([&app] { app.loopReady(); });

  {
    ArgumentVector argv(app.arguments_);
    g_application_run(G_APPLICATION(app.gtk_), argv.argc(), argv.argv());
  }

  int code = app.exitCode_;
  bool relaunch = app.relaunch_;
  std::vector<std::string> arguments = app.arguments_;
  std::string executable = app.executable_;
  // Going releases the single-instance name, so the new start becomes the
  // running instance instead of handing itself over to this one.
  application.reset();
  if (relaunch) startAgain(executable, arguments);
  std::exit(code);
}

ApplicationBuilder& ApplicationBuilder::service(std::unique_ptr<ShellService> service) {
  services_.push_back(std::move(service));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(Application::Step step) {
  setup_ = std::move(step);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::onPageCommitted(Application::PageStep step) {
  pageCommitted_ = std::move(step);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::onEnded(Application::Step step) {
  ended_ = std::move(step);
  return *this;
}

std::unique_ptr<Application> ApplicationBuilder::build(ApplicationContext context,
                                                       std::vector<std::string> arguments) {
  std::unique_ptr<Application> app(new Application(std::move(context), std::move(arguments)));
  app->setup_ = std::move(setup_);
  app->pageCommitted_ = std::move(pageCommitted_);
  app->ended_ = std::move(ended_);
  for (auto& service : services_) app->addService(std::move(service));
  services_.clear();
  return app;
}

}  // namespace quillmark
