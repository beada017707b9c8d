// The service's routes, one group per area. Each handler takes the state's
// lock for the data it reads or changes; event streams let go of it while
// they wait.
#pragma once

#include "devservice/api_routes.hpp"
#include "devservice/service_state.hpp"

#include <httplib.h>

namespace quillmark::devservice {

void addDeviceRoutes(ApiRoutes& routes, ServiceState& state);
void addAccountRoutes(ApiRoutes& routes, ServiceState& state);
void addEventRoutes(ApiRoutes& routes, ServiceState& state);
void addAddonRoutes(ApiRoutes& routes, ServiceState& state);
void addAppFeedRoutes(ApiRoutes& routes, ServiceState& state);
void addUploadRoutes(ApiRoutes& routes, ServiceState& state);
// Outside api/: what tests and developers use to steer the service.
void addControlRoutes(httplib::Server& server, ServiceState& state);

}  // namespace quillmark::devservice
