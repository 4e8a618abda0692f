#pragma once

// The engine's own manager classes together.
#include "core/AbstractManager.h"
#include "core/NullManager.h"
#include "core/SimpleManager.h"
