// A run of the program that dies in the middle of the legacy saved-data copy,
// for the copy's crash test: it copies the saved data of the game folder given
// as its argument through the host's file port, under a limit on the size of
// any file it writes that the copy crosses, so that the system kills it half
// way through writing the copy (SIGXFSZ), with no clean-up of any kind.
#include "host/host_file_system.hpp"
#include "tests/support/host/real_waits.hpp"
#include "ui/savedvars/legacy_migration.hpp"

#include <sys/resource.h>

#include <iostream>
#include <string>

using namespace quillmark;

int main(int argc, char** argv) {
  if (argc != 4) return 2;  // the granted folders' file, the game folder, the size limit
  Capability capability = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders{argv[1]};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  WorkerPool pool{1};
  HostFileSystem fs{guard, pool};

  const rlimit noCore{0, 0};
  const rlimit sizeLimit{std::stoul(argv[3]), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &sizeLimit) != 0) return 3;
  testing::waitForTask(loop, migrateLegacySavedData(fs, argv[2]));
  std::cout << "the copy did not end the process\n";
  return 1;
}
