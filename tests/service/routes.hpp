// The service's routes, one group per area. Each handler takes the state's
// lock for the data it reads or changes; event streams let go of it while
// they wait.
#pragma once

#include "tests/service/service_state.hpp"

#include <httplib.h>

namespace quillmark::devservice {

void addDeviceRoutes(httplib::Server& server, ServiceState& state);
void addAccountRoutes(httplib::Server& server, ServiceState& state);
void addEventRoutes(httplib::Server& server, ServiceState& state);
void addAddonRoutes(httplib::Server& server, ServiceState& state);
void addAppFeedRoutes(httplib::Server& server, ServiceState& state);
void addUploadRoutes(httplib::Server& server, ServiceState& state);
// Outside api/: what tests and developers use to steer the service.
void addControlRoutes(httplib::Server& server, ServiceState& state);

}  // namespace quillmark::devservice
