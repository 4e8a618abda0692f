#pragma once

#include "platform/audio/AudioLibrary.h"

// Where the level's single listener stands and looks, as last computed from
// the player. Before the first computation it stands at the origin looking
// along +z with +y up.
struct GlobalListener {
    snd::Vec3 position;
    snd::Vec3 velocity;
    snd::Vec3 directionVector{0.0f, 0.0f, 1.0f};  // forward
    snd::Vec3 upVector{0.0f, 1.0f, 0.0f};
};
