/*
 * When running as root, runs the work in a forked child that drops to an unprivileged user and
 * sends back the failure text through a pipe; otherwise runs it in place. openToOthers opens a
 * path and its parents for reading so that such a child can reach them.
 */
#include "tests/support/failure_of.hpp"
#include "tests/support/unprivileged.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace quillmark::testing {

std::string failureAsUnprivileged(const std::function<void()>& work) {
  // Not root: no privileges to drop, so the work runs in this process.
  if (::geteuid() != 0) return failureOf(work);
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("cannot make a pipe");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    ::close(fds[0]);
    constexpr uid_t kNobody = 65534;
    std::string message;
    // Groups and gid are dropped before uid, since after setuid the process could no longer change
    // them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      message = "cannot become nobody";
    } else {
      // A failure to drop privileges is reported as the message, the same way the work's own
      // failure is.
      message = failureOf(work);
    }
    (void)!::write(fds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string message;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal throws; a normal exit gives whatever message it wrote.
  if (!WIFEXITED(status)) throw std::runtime_error("the unprivileged part crashed");
  return message;
}

void openToOthers(const std::string& path) {
  // Walks from the path up through its parents, e.g. "/a/b/c", "/a/b", "/a", stopping before "/".
  for (std::string at = path; !at.empty() && at != "/"; at = at.substr(0, at.rfind('/'))) {
    struct stat st;
    // Parts that cannot be read are skipped and the walk goes on to the parent.
    if (::stat(at.c_str(), &st) != 0) continue;
    // Directories get read and search rights for group and others, plain files only read.
    mode_t open = S_ISDIR(st.st_mode) ? S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH : S_IRGRP | S_IROTH;
    ::chmod(at.c_str(), st.st_mode | open);
    if (at.rfind('/') == 0) break;
  }
}

}  // namespace quillmark::testing
