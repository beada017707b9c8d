// A run of the updater that is killed while it writes the package, for the
// updater's test of what the next start finds. It installs the update that the
// feed given as its first argument offers over the file given as its second,
// under a limit on the size of the files it may write: the kernel stops the
// package's write at that limit and signals the process, which then dies by
// SIGKILL at once, part of the package written, as under a kill -9.
#include "config/updater_settings.hpp"
#include "platform/updater/offered_update.hpp"
#include "platform/updater/updater.hpp"
#include "quillmark/build_settings.hpp"
#include "tests/support/host/real_waits.hpp"

#include <sys/resource.h>

#include <csignal>
#include <iostream>

using namespace quillmark;

namespace {

constexpr rlim_t kWrittenBytes = 64 * 1024;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  testing::VirtualLoop loop;
  Updater updater(updaterSettings(argv[1], build::kUpdatePubkey), std::string(build::kVersion),
                  argv[2]);
  std::shared_ptr<OfferedUpdate> offered = testing::waitForTask(loop, updater.check());
  if (!offered) {
    std::cout << "the feed offered no update\n";
    return 1;
  }
  testing::waitForTask(loop, offered->download());
  std::signal(SIGXFSZ, [](int) { std::raise(SIGKILL); });
  rlimit limit{kWrittenBytes, RLIM_INFINITY};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
  testing::waitForTask(loop, offered->install());
  std::cout << "the install was not cut short\n";
  return 1;
}
