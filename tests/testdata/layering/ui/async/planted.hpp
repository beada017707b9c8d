// The runtime takes text helpers and nothing else of the interface.
#pragma once

#include "ui/core/recorder.hpp"
#include "ui/text/url.hpp"
