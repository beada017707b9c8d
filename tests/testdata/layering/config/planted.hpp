// The configuration may take text helpers from the interface, nothing else.
#pragma once

#include "ui/async/task.hpp"
#include "ui/text/url.hpp"
