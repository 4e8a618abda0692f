#pragma once

#include "core/math/Vector.h"
#include "core/time/TimeTypes.h"

// The rhythm of a walk, shared by the camera's head bob and the held
// equipment's bob: a dip of the offset's y once per pi of bob phase and a
// sideways sway of its x once per 2 pi of sway phase, both advancing at the
// player's head-bob rate times the gait factor once the player has walked
// for 0.2 s, and easing back when the player stands. The two differ only in
// size (bobAmplitude, swayAmplitude per unit of gait factor).
struct BobMotion {
    // The walk must last this long before the camera moves.
    static constexpr Seconds kStartDelay = 0.2;

    BobMotion(float bobAmplitude_, float swayAmplitude_) : bobAmplitude(bobAmplitude_), swayAmplitude(swayAmplitude_) {}

    // The gait factor: 0.9 crouched; otherwise 1.2 strafing only or walking
    // back, else 1.0; 0 with forward and back held together; times 1.35
    // sprinting (moving with the sprint key held).
    static float gaitFactor(bool crouched, bool up, bool down, bool strafe, bool sprinting);

    // One step of the dip. `walked` is how long the player has walked.
    // Changes `offset`.y; nothing while standing with no dip left.
    void updateBob(Seconds frameTime, bool moving, Seconds walked, float rate, Vec4& offset);
    // One step of the sway: false when the step returned early (standing and
    // centred, or still in the start delay) and changed nothing; otherwise
    // sets `offset`.x from the sway and .z to the original's.
    bool updateSway(Seconds frameTime, bool moving, Seconds walked, float rate, Vec4& offset);
    // Slides the sway back to the centre at `rate` per second, setting the
    // phase so that a new walk continues the way it was centring.
    void centerSway(Seconds frameTime, float rate);

    float bobAmplitude;
    float swayAmplitude;
    float swayVal = 0.0f;
    float bobVal = 0.0f;
    float swayPercentage = 0.0f;
    float multiplier = 0.0f;
    float totalBobOffset = 0.0f;
    Vec4 originalOffset{0.0f, 0.0f, 0.0f, 0.0f};
};
