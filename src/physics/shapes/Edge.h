#pragma once

#include "core/math/Vector.h"

// One edge of a box: a start point and the vector to its other end.
struct Edge {
    Vec4 point;
    Vec4 vector;
};
