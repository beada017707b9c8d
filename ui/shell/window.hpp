// The interface's window functions: showing the window, turning its close
// request into hiding, and whether the program was started into the tray.
#pragma once

#include "ui/ports/app_window.hpp"
#include "ui/ports/parsed_command_line.hpp"

namespace quillmark {

// Shows the window, then unminimizes it, then gives it the keyboard focus,
// waiting for each. The first failure stops the sequence and fails the task.
Task<void> revealWindow(AppWindow& window);

// From now on a close request of the window is cancelled and the window is
// hidden instead, so the program keeps running in the tray. Completes once
// that is in place. The window must outlive the listener.
Task<void> closeToTray(AppWindow& window);

// True only when the command line's `minimized` flag is true; false when it is
// absent or the command line cannot be had.
Task<bool> startedMinimized(ParsedCommandLine& commandLine);

}  // namespace quillmark
