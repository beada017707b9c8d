// The configuration may take text helpers from the interface, nothing else.
#pragma once

#include "ui/text/url.hpp"
#include "ui/async/task.hpp"
