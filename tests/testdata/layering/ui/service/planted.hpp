// The service client stands on the ports, below what puts it together and
// what shows it, and beside the file formats, which it does not include.
#pragma once

#include "ui/core/recorder_service.hpp"
#include "ui/ports/fetch.hpp"
#include "ui/savedvars/delta.hpp"
#include "ui/screens/screen.hpp"
