/*
 * Each overload blends one like pair as (1 − alpha)·a + alpha·b. blend dispatches the storages of
 * both Variants together through std::visit, so any pair without an overload falls to the template
 * and fails.
 */
#include "game/interp/LerpVisitor.h"

#include <variant>

ErrorReturn<Variant> LerpVisitor::operator()(int64_t a, int64_t b) const {
    const double v = (1.0 - alpha) * static_cast<double>(a) + alpha * static_cast<double>(b);
    // Example: a 1, b 4, alpha 0.5 give 2.5, then 2; a −1, b −4 give −2.5, then −2.
    return ErrorReturn<Variant>(Variant(static_cast<int64_t>(v)), ErrorCode::SUCCESS);
}

ErrorReturn<Variant> LerpVisitor::operator()(bool a, bool b) const {
    const double v = (1.0 - alpha) * (a ? 1.0 : 0.0) + alpha * (b ? 1.0 : 0.0);
    // Example: false and true give false only at alpha 0. True and false give false only at alpha
    // 1. Two falses always give false.
    return ErrorReturn<Variant>(Variant(v != 0.0), ErrorCode::SUCCESS);
}

ErrorReturn<Variant> LerpVisitor::operator()(double a, double b) const {
    return ErrorReturn<Variant>(Variant((1.0 - alpha) * a + alpha * b), ErrorCode::SUCCESS);
}

ErrorReturn<Variant> LerpVisitor::operator()(const Vec4& a, const Vec4& b) const {
    // The engine's lerp weighs its first argument by t.
    return ErrorReturn<Variant>(Variant(lerp(b, a, alpha)), ErrorCode::SUCCESS);
}

ErrorReturn<Variant> LerpVisitor::operator()(const Quaternion& a, const Quaternion& b) const {
    const double s = 1.0 - alpha;
    Quaternion q(static_cast<float>(s * a.r + alpha * b.r), static_cast<float>(s * a.i + alpha * b.i),
                 static_cast<float>(s * a.j + alpha * b.j), static_cast<float>(s * a.k + alpha * b.k));
    // Blending per component shortens the quaternion between its ends; normalising brings it back
    // to a rotation.
    q.normalize();
    return ErrorReturn<Variant>(Variant(q), ErrorCode::SUCCESS);
}

ErrorReturn<Variant> LerpVisitor::blend(const Variant& a, const Variant& b) const {
    return std::visit(*this, a.getStorage(), b.getStorage());
}
