// A port stands on the runtime and the text helpers, never on the logic it serves.
#pragma once

#include "ui/async/task.hpp"
#include "ui/service/account.hpp"
