/*
 * Runs a program for a test with its standard output and error going into pipes: readLine buffers
 * what comes from standard output and hands it out line by line, wait reaps the process, killing
 * it after five seconds, and errorOutput drains the error pipe after that.
 */
#include "tests/service/testing/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace quillmark::devservice::testing {
namespace {

constexpr int kLongestWaitMs = 5000;

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> arguments) {
  int outPipe[2];
  int errPipe[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; dup2 in the child makes fds 1 and 2
  // without that flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make pipes");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // posix_spawn does no PATH lookup, so the first argument must be a path.
  int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends so that reads see end of file once the child has closed its
  // own.
  close(outPipe[1]);
  close(errPipe[1]);
  out_ = outPipe[0];
  err_ = errPipe[0];
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + arguments[0]);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    wait();
  }
  close(out_);
  close(err_);
}

std::string ChildProcess::readLine() {
  while (pending_.find('\n') == std::string::npos) {
    pollfd ready{out_, POLLIN, 0};
    if (poll(&ready, 1, kLongestWaitMs) <= 0) return "";
    char buffer[256];
    ssize_t got = read(out_, buffer, sizeof buffer);
    if (got <= 0) return "";
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  std::size_t end = pending_.find('\n');
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

void ChildProcess::sendSignal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::wait() {
  // A program that does not end by itself is ended, so that no test hangs.
  int status = 0;
  // Polls every 10 ms; after 5000 ms of polling the child is killed, and the loop keeps polling
  // until it is reaped.
  for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; waited += 10) {
    if (waited == kLongestWaitMs) kill(pid_, SIGKILL);
    usleep(10000);
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ChildProcess::errorOutput() {
  std::string text;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(err_, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

}  // namespace quillmark::devservice::testing
