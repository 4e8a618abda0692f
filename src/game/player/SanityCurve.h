#pragma once

// How strongly the computed sanity drives one effect: an ease-in, linear,
// ease-out curve over a range of sanity values. Below the range it answers
// 0, above it 1; the ease-in ends at the fraction t1 of the range and the
// ease-out begins at the fraction t2, and the three pieces meet with equal
// slopes. An empty range is a step at its one value.
class SanityCurve {
public:
    SanityCurve(float t1, float t2, float minValue, float maxValue)
        : t1(t1), t2(t2), minValue(minValue), maxValue(maxValue) {}

    float at(float sanity) const;

private:
    float t1;
    float t2;
    float minValue;
    float maxValue;
};
