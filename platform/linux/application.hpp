// Application: the window shell. It runs the GTK application, named after the
// application identifier, on the main thread's GLib loop, owns the
// configuration record, the host services and the windows, and ends the
// process when its loop ends. ApplicationBuilder names the services and the
// set-up step before the configuration exists; build() initialises the
// services in order; run() takes over the main thread:
//   1. when the loop is ready, every window marked for creation is made (hidden
//      unless it is to be visible) and loads its page;
//   2. the set-up step runs; a failure there is fatal;
//   3. each time a window's page starts to load, before its scripts run, the
//      page step runs;
//   4. when the loop has ended, the application goes.
// Destroying it runs the ending step first, while everything is still there,
// then closes the windows, stops every service and then destroys them, both
// newest first (shell_service.hpp); the loop's pending work is dropped before
// each of these steps, while what it may reach still exists.
// Main thread only, except where a member says otherwise.
#pragma once

#include "config/application_context.hpp"
#include "platform/glib_loop.hpp"
#include "platform/linux/main_window.hpp"
#include "platform/linux/shell_service.hpp"
#include "platform/page_files.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class Application {
 public:
  using Step = std::function<void(Application&)>;
  using PageStep = std::function<void(Application&, MainWindow&)>;
  using SecondStart = std::function<void(std::vector<std::string> arguments, std::string directory)>;

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // Runs the loop until the application quits, then ends the process with the
  // code quit() was given. Never returns.
  [[noreturn]] static void run(std::unique_ptr<Application> application);

  // Registers a service after the build (the set-up step's vault); it is
  // initialised at once.
  void addService(std::unique_ptr<ShellService> service);
  template <class Service>
  Service* service() const {
    for (auto& s : services_) {
      if (auto* found = dynamic_cast<Service*>(s.get())) return found;
    }
    return nullptr;
  }

  // The window with this label, or null.
  MainWindow* window(std::string_view label) const;

  // The process's arguments, without the program's own name.
  const std::vector<std::string>& arguments() const { return arguments_; }
  const ApplicationContext& context() const { return context_; }
  // The executable file this process was started from, as it was at start: the
  // file a relaunch starts and an update replaces.
  const std::string& executable() const { return executable_; }
  GtkApplication* gtkApplication() const { return gtk_; }
  Loop& loop() { return loop_; }

  // Ends the loop once the current callback has returned; the process then
  // ends with `code`, after starting the program anew when `relaunch`.
  void quit(int code, bool relaunch = false);

  // Who hears the command lines of later starts of the program (the single
  // instance service); without a listener they are ignored.
  void onSecondStart(SecondStart listener) { onSecondStart_ = std::move(listener); }

 private:
  friend class ApplicationBuilder;
  Application(ApplicationContext context, std::vector<std::string> arguments);

  void loopReady();
  static int commandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer self);

  ApplicationContext context_;
  std::vector<std::string> arguments_;
  std::string executable_;
  GlibLoop loop_;
  GtkApplication* gtk_;
  PageFiles pageFiles_;
  std::vector<std::unique_ptr<ShellService>> services_;
  std::vector<std::unique_ptr<MainWindow>> windows_;
  Step setup_;
  PageStep pageCommitted_;
  Step ended_;
  SecondStart onSecondStart_;
  int exitCode_ = 0;
  bool relaunch_ = false;
};

class ApplicationBuilder {
 public:
  ApplicationBuilder& service(std::unique_ptr<ShellService> service);
  ApplicationBuilder& setup(Application::Step step);
  ApplicationBuilder& onPageCommitted(Application::PageStep step);
  ApplicationBuilder& onEnded(Application::Step step);

  // Creates the application and initialises the services in order. Throws
  // what a service's initialisation throws.
  std::unique_ptr<Application> build(ApplicationContext context, std::vector<std::string> arguments);

 private:
  std::vector<std::unique_ptr<ShellService>> services_;
  Application::Step setup_;
  Application::PageStep pageCommitted_;
  Application::Step ended_;
};

}  // namespace quillmark
