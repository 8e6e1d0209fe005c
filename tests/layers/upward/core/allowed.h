#pragma once
// A core header that includes only the engine: allowed.
#include "engine/core/log.h"
