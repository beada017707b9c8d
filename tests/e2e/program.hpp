// The real program, started by a test on its private desktop with the
// desktop's environment plus `environment`.
#pragma once

#include "tests/devservice/testing/running_service.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/host/desktop_session.hpp"

#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillmark::testing {

std::unique_ptr<ChildProcess> startProgram(const DesktopSession& desktop,
                                           const std::vector<std::string>& arguments = {},
                                           const std::map<std::string, std::string>& environment = {});

// The same, from the executable file `executable` (a copy of the program).
std::unique_ptr<ChildProcess> startProgramAt(const std::string& executable,
                                             const DesktopSession& desktop,
                                             const std::vector<std::string>& arguments = {},
                                             const std::map<std::string, std::string>& environment = {});

// The web engine's page processes that `program` runs (its children named
// WebKitWebProcess that have not ended), in no particular order.
std::vector<pid_t> webProcessesOf(pid_t program);

// The development service on the service root compiled into the program. The
// end-to-end tests run in a network of their own, so the port is theirs.
std::unique_ptr<devservice::testing::RunningService> serviceOnTheBuildsRoot();

}  // namespace quillmark::testing
