#pragma once

#include <cstddef>

// What the solid contacts between the physics step's sub-steps cost, counted
// over one frame: the volumes re-registered in their grids, the cells whose
// pairs were looked at, and the pairs that got the full shape test. Only
// what moves and what it can touch is counted (see PhysicsManager).
struct SettleCounts {
    size_t registrations = 0;
    size_t cells = 0;
    size_t pairTests = 0;
};
