// The end-to-end tests run in a network of their own: the program talks to
// the service root compiled into it, a fixed loopback port, so a development
// service that a developer or another test runs at the same time must neither
// answer it nor take the port from a test's own service. The test process
// enters a new network (with a user namespace, so no privilege is needed) as
// it starts, while it has a single thread; everything it starts shares it.
#pragma once

#include <string>

namespace quillmark::testing {

// Empty when this process runs in its own network with its loopback up; else
// what failed.
const std::string& privateNetworkProblem();

}  // namespace quillmark::testing
