// The game folders keep an addon installer for each game's addon.
#pragma once

#include "ui/addon/addon_updater.hpp"
