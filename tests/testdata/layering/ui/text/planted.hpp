// The text helpers are the lowest layer: they include none of the others.
#pragma once

#include "ui/async/task.hpp"
