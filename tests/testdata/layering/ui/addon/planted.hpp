// The addon installer knows no game folder list: the game folders stand on it.
#pragma once

#include "ui/game/games.hpp"
#include "ui/service/service_api.hpp"
