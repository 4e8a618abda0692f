#pragma once

#include "core/time/TimeTypes.h"

// How the physics step takes one frame: `count` equal steps of `step`
// seconds, `simulated` seconds in all.
//
// Within a step a body moves in a straight line, and contacts are found only
// between steps. A step that carries a body's middle past the middle of a
// thin solid lets the contact push the body out on the far side: the store
// door is 0.15 thick, and a frame of a quarter of a second used to carry a
// walking player through it. So no step is longer than kLongestStep, nor
// long enough for a body to cover more than kLongestTravel across the floor.
// A frame of kLongestStep or less is one step, the step the bodies always
// took, as long as no body that can meet a solid is faster than
// kLongestTravel / kLongestStep, about 21 units a second (the player's
// sprint is 17.5); a faster one takes more.
//
// The count is bounded by kMostSteps: a frame longer than a second (a stall,
// a breakpoint) simulates one second and the time beyond it is dropped, as
// if the stall had not happened; the per-frame work of the bodies still sees
// the whole frame. The physics step may take fewer steps than planned, of
// the same length, when they cost more than it can afford (see
// PhysicsManager).
class StepPlan {
public:
    static constexpr Seconds kLongestStep = 1.0 / 60.0;
    // The narrowest moving bodies of the game (the player's box, the crates)
    // are 0.6 across and the thinnest solid (a door) 0.15 thick: a middle
    // passes a middle only in a step of more than 0.3 + 0.075 = 0.375. The
    // player's fastest pace, a sprint along a diagonal, covers 0.29 in
    // 1/60 s, so it stays one step at 60 frames a second.
    static constexpr float kLongestTravel = 0.35f;
    static constexpr int kMostSteps = 60;
    static constexpr Seconds kLongestFrame = 1.0;

    // Whether a frame of frameTime seconds can be stepped at all: a finite
    // number, 0 or more.
    static bool steppable(Seconds frameTime);
    // The plan for a frame in which no body is faster than `speed` across
    // the floor (x and z) nor pushed harder than `push` (its acceleration
    // across the floor) at the frame's start. A frame that is not steppable
    // (negative, infinite or no number) is no step at all: count 0, nothing
    // simulated. Speeds that are not numbers count as nothing; infinite ones
    // take the most steps.
    static StepPlan forFrame(Seconds frameTime, float speed = 0.0f, float push = 0.0f);

    int count = 1;
    Seconds step = 0.0;
    Seconds simulated = 0.0;
};
