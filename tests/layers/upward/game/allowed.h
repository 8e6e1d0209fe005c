#pragma once
// A game header that includes the core: allowed.
#include "core/runtime/initializable.h"
