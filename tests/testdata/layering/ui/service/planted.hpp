// The program's logic sits below what puts it together and what shows it.
#pragma once

#include "ui/core/recorder_service.hpp"
#include "ui/savedvars/owner.hpp"
#include "ui/screens/screen.hpp"
