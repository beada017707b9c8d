/*
 * Runs a program to completion and captures its output. Two close-on-exec pipes take the child's
 * stdout and stderr, and the child is spawned with stdin on /dev/null and the environment from
 * childEnvironment. The parent then drains both pipes with poll before reaping the child and
 * reading its exit status. Pipe owns the descriptors and closes whatever is still open when it
 * goes out of scope, on a throw as well.
 */
#include "platform/process_runner.hpp"

#include "platform/linux/child_environment.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace quillmark {

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      throw std::system_error(errno, std::generic_category(), "cannot start a program");
    }
    read = fds[0];
    write = fds[1];
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

}  // namespace

ProcessOutput runProcess(const std::string& program, const std::vector<std::string>& args) {
  Pipe out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  GStrv environment = childEnvironment();
  int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environment);
  g_strfreev(environment);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::system_error(spawned, std::generic_category(), "cannot start " + program);
  }
  // The parent's write ends must close here, or the pipes never report end of file and the read
  // loop never finishes; the child holds its own duplicated copies.
  out.closeWrite();
  err.closeWrite();

  ProcessOutput output;
  std::array<pollfd, 2> fds = {{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
  std::string* sinks[2] = {&output.stdoutBytes, &output.stderrBytes};
  int open = 2;
  // Reads whichever pipe is ready until both have reached end of file or failed, so a child that
  // fills one pipe never stalls while the other is being waited on.
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[16384];
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll skips negative descriptors
        --open;
      }
    }
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot wait for " + program);
  }
  // A child ended by a signal leaves code empty.
  if (WIFEXITED(status)) output.code = WEXITSTATUS(status);
  return output;
}

}  // namespace quillmark
