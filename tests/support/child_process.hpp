// A program started by a test, with its standard output and error captured in
// files. The process gets its own process group; whatever is still running of
// it is killed when the object goes, so a failing test leaves nothing behind.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillmark::testing {

class ChildProcess {
 public:
  // Starts `argv` with the test's environment plus `environment` (a value of
  // an empty text removes the variable). The output goes to files in
  // `outputFolder`, or in a folder of its own when that is empty. Throws when
  // the program cannot be started.
  ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> environment = {},
               const std::string& outputFolder = "");
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // The exit status once the process has ended by itself within `timeout`;
  // none when it still runs or was ended by a signal (see signalled()).
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  bool exited() const { return status_.has_value(); }
  // The signal that ended it, when one did.
  std::optional<int> signalled() const;
  bool running();

  // Standard output and error so far.
  std::string output() const;
  std::string errors() const;
  // Waits until standard output holds `text`; false when the time runs out or
  // the process ends first without it.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);

  // Ends the process group: SIGTERM, then SIGKILL when it does not go.
  void stop();

 private:
  void reap(bool block);

  pid_t pid_ = -1;
  std::string directory_;
  bool ownsDirectory_ = false;
  std::optional<int> status_;  // raw wait status
};

}  // namespace quillmark::testing
