#pragma once

#include "core/level/SimpleComponent.h"
#include "core/math/PerlinNoise.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

// Turns the square grid of its entity (sibling "grid") into a moving height
// field (component key "heightMap"; it does not run while the level is
// stopped). Every frame each cell gets, as the first component of its value,
// the height of a mound centred on the entity: its radius follows the
// entity's x scale (3/11 of it), its height the y scale, it is roughened by
// two layers of animated noise and stretched toward the point the entity's
// velocity ("physics") reaches in one second. Cells that a line from that
// point does not carry into the mound's circle get -0.5.
//
// A frame is skipped without a "grid", "transform" or "physics", and with
// an x scale of 0 (the mound has no size, and every height would be not a
// number). A cell right at the look-ahead point takes the mound's top
// (its stretch factor would divide by 0).
class HeightMapComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(HeightMapComponent)
public:
    void doFrame() override;
    // The noise clock: the game time this component has run for.
    Seconds getTotalTime() const { return totalTime; }

protected:
    HeightMapComponent();
    ~HeightMapComponent() override;

private:
    Seconds totalTime;
    PerlinNoise noiseGenerator;
};
