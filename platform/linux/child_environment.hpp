// The web engine takes its JavaScript engine's options only from the
// environment, which the engine's processes inherit from ours. What the program
// sets there for them stays out of every other process it starts (the system
// browser, the program started anew, a command it runs): those get the
// environment below.
#pragma once

#include <gio/gio.h>

namespace quillmark {

// Sets the web engine's options in this process's environment: its JavaScript
// engine runs without a JIT, whose code and tables cost the page more memory
// than its little script gains. An option the user has set already stays as
// set, and goes on to every child as before. Call it while the process has
// one thread, before the first web view.
void setWebEngineOptions();

// This process's environment without the variables setWebEngineOptions()
// added, for a process the program starts; g_strfreev frees it.
GStrv childEnvironment();

// A launch context whose started programs get that environment; g_object_unref
// frees it.
GAppLaunchContext* childLaunchContext();

}  // namespace quillmark
