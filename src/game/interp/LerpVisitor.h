#pragma once

#include "core/base/ErrorCode.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "reflection/runtime/Variant.h"

#include <cstdint>

// Blends two Variant values with the factor alpha (0 gives the first, 1 the
// second), visiting the alternatives of both at once. Only like pairs of
// 64-bit integers, booleans, doubles, Vec4 and Quaternion blend; every other
// pair, two different alternatives included, answers NOT_LERPABLE with an
// empty Variant.
struct LerpVisitor {
    explicit LerpVisitor(double alpha_) : alpha(alpha_) {}

    // Truncated toward zero after blending in floating point.
    ErrorReturn<Variant> operator()(int64_t a, int64_t b) const;
    // True unless the blend of 0 and 1 is exactly 0.
    ErrorReturn<Variant> operator()(bool a, bool b) const;
    ErrorReturn<Variant> operator()(double a, double b) const;
    // Per component in single precision.
    ErrorReturn<Variant> operator()(const Vec4& a, const Vec4& b) const;
    // Per component, then normalised; no turn toward the shorter arc.
    ErrorReturn<Variant> operator()(const Quaternion& a, const Quaternion& b) const;
    // Every other pair.
    template <class A, class B>
    ErrorReturn<Variant> operator()(const A&, const B&) const {
        return ErrorReturn<Variant>(Variant(), ErrorCode::NOT_LERPABLE);
    }

    // The blend of two Variants.
    ErrorReturn<Variant> blend(const Variant& a, const Variant& b) const;

    double alpha;
};
