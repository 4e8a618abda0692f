#pragma once

// The component base classes together.
#include "core/AbstractComponent.h"
#include "core/SimpleComponent.h"
