/*
 * Starts a program by fork and execve in a process group of its own, with its standard output and
 * error written to files in a fresh folder and its environment built from the test's own plus
 * overrides. The raw wait status is kept once reaped, and the waits and the output check poll it
 * every 10 ms; stop and the destructor end the whole group.
 */
#include "tests/support/child_process.hpp"

#include "tests/support/file_contents.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quillmark::testing {

ChildProcess::ChildProcess(std::vector<std::string> argv,
                           std::map<std::string, std::string> environment,
                           const std::string& outputFolder) {
  ownsDirectory_ = outputFolder.empty();
  std::string pattern =
      ownsDirectory_ ? (std::filesystem::temp_directory_path() / "quillmark-child-XXXXXX").string()
                     : outputFolder + "/child-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for output");
  directory_ = pattern;

  // The inherited environment goes into a map, so overrides replace by name and the final list is
  // sorted by name.
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (auto& [name, value] : environment) {
    if (value.empty()) {
      env.erase(name);
    } else {
      env[name] = value;
    }
  }
  // Everything the child needs is built before fork, so the child only makes system calls.
  std::vector<std::string> envTexts;
  for (auto& [name, value] : env) envTexts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : envTexts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::string out = directory_ + "/stdout";
  std::string err = directory_ + "/stderr";

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    // Both child and parent set the group, so it exists whichever side runs first.
    setpgid(0, 0);
    // A test that dies (a crash, a time-out) takes its programs with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int nullFd = open("/dev/null", O_RDONLY);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    execve(args[0], args.data(), envp.data());
    // When execve fails the child ends with status 127, so the constructor still returns and the
    // failure shows as that exit status.
    _exit(127);
  }
  setpgid(pid_, pid_);
}

ChildProcess::~ChildProcess() {
  stop();
  std::error_code ignored;
  if (ownsDirectory_) std::filesystem::remove_all(directory_, ignored);
}

void ChildProcess::reap(bool block) {
  // Once a status is held, waitpid is not called again.
  if (status_ || pid_ < 0) return;
  int status = 0;
  pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (done == pid_) status_ = status;
}

bool ChildProcess::running() {
  reap(false);
  return !status_;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

std::optional<int> ChildProcess::signalled() const {
  if (!status_ || !WIFSIGNALED(*status_)) return std::nullopt;
  return WTERMSIG(*status_);
}

std::string ChildProcess::output() const { return readAll(directory_ + "/stdout"); }

std::string ChildProcess::errors() const { return readAll(directory_ + "/stderr"); }

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The whole output file is read again on each pass.
    if (output().find(text) != std::string::npos) return true;
    if (!running() || std::chrono::steady_clock::now() >= deadline) {
      // One last look after the process ends catches text it wrote just before.
      return output().find(text) != std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ChildProcess::stop() {
  if (pid_ < 0) return;
  // The group too: the program's helpers (the web view's processes) go with it.
  kill(-pid_, SIGTERM);
  if (!waitForExit(std::chrono::milliseconds(2000)) && running()) {
    kill(-pid_, SIGKILL);
    reap(true);
  }
  // Sent even when the program went on SIGTERM, to take any helpers still left in its group.
  kill(-pid_, SIGKILL);
}

}  // namespace quillmark::testing
