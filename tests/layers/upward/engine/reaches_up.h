#pragma once
// An engine header that reaches into the game: the layer check must fail on it.
#include "game/level/level_service.h"
