// The text helpers are the lowest layer: they include none of the others, nor
// anything else by climbing out of their folder.
#pragma once

#include "ui/async/task.hpp"
#include "ui/text/../../platform/worker_pool.hpp"
