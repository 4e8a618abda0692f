/*
 * Works out the walk rhythm. The dip of y follows a*sin(bobVal) over 0..pi, and each step applies
 * only the change since the previous frame. The running total is kept so that standing can ease
 * exactly that amount back out. The sway sets x from sin(swayVal) around the original offset.
 */
#include "game/actions/BobMotion.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
}  // namespace

float BobMotion::gaitFactor(bool crouched, bool up, bool down, bool strafe, bool sprinting) {
    const bool strafeOnly = strafe && !up && !down;
    float m = 1.0f;
    // Forward and back held together give 0, even when crouched. Crouched plus sprinting gives
    // 0.9*1.35 = 1.215.
    if (crouched)
        m = 0.9f;
    else if (strafeOnly || down)
        m = 1.2f;
    if (up && down)
        m = 0.0f;
    if (sprinting)
        m *= 1.35f;
    return m;
}

void BobMotion::updateBob(Seconds frameTime, bool moving, Seconds walked, float rate, Vec4& offset) {
    if (!moving && totalBobOffset == 0.0f)
        return;
    // The sine is read before the phase wraps, so the difference is taken against the last phase
    // actually used.
    const float s0 = std::sin(bobVal);
    if (bobVal > kPi || bobVal < 0.0f)
        bobVal = 0.0f;
    if (moving) {
        if (walked < kStartDelay)
            return;
        const float a = bobAmplitude * multiplier;
        bobVal += rate * multiplier * static_cast<float>(frameTime);
        // With a = 0.1, moving from phase 0 to pi/2 gives d = 0.1, so y drops by 0.1.
        const float d = a * std::sin(bobVal) - a * s0;
        totalBobOffset += d;
        offset.y -= d;
        return;
    }
    // The ease-back is proportional to the remaining dip and capped at it. With frameTime 0.1,
    // rate 5 and 0.1 left, 0.05 comes back.
    float e = static_cast<float>(frameTime) * rate * totalBobOffset;
    if (e > totalBobOffset)
        e = totalBobOffset;
    totalBobOffset -= e;
    offset.y += e;
    // Resetting the phase means the next walk starts a fresh dip from 0.
    bobVal = 0.0f;
}

bool BobMotion::updateSway(Seconds frameTime, bool moving, Seconds walked, float rate, Vec4& offset) {
    if (!moving && swayPercentage == 0.0f)
        return false;
    if (swayVal > kTwoPi)
        swayVal = 0.0f;
    if (moving) {
        if (walked < kStartDelay)
            return false;
        swayVal += multiplier * rate * static_cast<float>(frameTime);
        swayPercentage = std::sin(swayVal);
    } else {
        centerSway(frameTime, rate);
    }
    // While standing, the multiplier still comes from the held keys, so it scales the sway as it
    // shrinks.
    offset.x = originalOffset.x + multiplier * swayAmplitude * swayPercentage;
    offset.z = originalOffset.z;
    return true;
}

void BobMotion::centerSway(Seconds frameTime, float rate) {
    const float x = static_cast<float>(frameTime) * rate;
    // With 0.3 left, frameTime 0.1 and rate 5, the value overshoots to -0.2. It is then clamped to
    // 0 and the phase is set to pi.
    if (swayPercentage > 0.0f) {
        swayPercentage -= x;
        if (swayPercentage < 0.0f) {
            swayVal = kPi;
            swayPercentage = 0.0f;
        }
    } else {
        swayPercentage += x;
        if (swayPercentage > 0.0f) {
            swayVal = 0.0f;
            swayPercentage = 0.0f;
        }
    }
}
