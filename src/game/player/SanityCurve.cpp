/*
 * Maps the sanity to a fraction t of the range, then shapes t with a sine ease-in, a straight line
 * and a sine ease-out.
 */
#include "game/player/SanityCurve.h"

#include <cmath>
#include <numbers>

float SanityCurve::at(float sanity) const {
    if (!(maxValue != minValue))
        return sanity >= maxValue ? 1.0f : 0.0f;
    const float t = (sanity - minValue) / (maxValue - minValue);
    if (t <= 0.0f)
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    const float pi = std::numbers::pi_v<float>;
    const float halfPi = pi / 2.0f;
    // s scales all three pieces so that the curve reaches exactly 1. For example, t1 = 0.25 and t2
    // = 0.75 give s ≈ 1.285, and t = 0.5 gives 0.5.
    const float s = 1.0f + (t2 - t1) * (halfPi - 1.0f);
    if (t <= t1)
        return (t1 / s) * (1.0f + std::sin(halfPi * (t - t1) / t1));
    if (t < t2)
        return (pi / (2.0f * s)) * (t - t1) + t1 / s;
    return 1.0f - (1.0f - t2) / s + ((1.0f - t2) / s) * std::sin(halfPi * (t - t2) / (1.0f - t2));
}
