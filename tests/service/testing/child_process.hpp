// A program started for a test, with its standard output and error read
// through pipes. A program still running when the object goes is killed.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace quillmark::devservice::testing {

class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> arguments);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The next line of its standard output, without the line end; empty when
  // none comes within a few seconds.
  std::string readLine();
  void sendSignal(int signal);
  // Waits for it to end: its exit status, or -1 when a signal ended it. One
  // that is still running after a few seconds is killed.
  int wait();
  // Its standard error, read to the end (after wait()).
  std::string errorOutput();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string pending_;
};

}  // namespace quillmark::devservice::testing
