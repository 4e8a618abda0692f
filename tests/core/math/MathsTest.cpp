/*
 * Unit tests that fix the conventions of Vec4, Matrix4 and Quaternion so callers can rely on them.
 * Vec4 dot and cross use three components, while magnitude, normalize and arithmetic use all four.
 * Matrix4 is row-major and a product applies its right operand first. Quaternion uses the Hamilton
 * product, and toQuaternion returns the rotation (r, i, j, k) as (r, -i, j, -k). The helpers in
 * the anonymous namespace compare results up to a tolerance: sameRotation accepts either sign,
 * mirrored models the sign convention, and readBackDirection models reading a direction from an
 * orientation. Each test builds its own values, and no state is shared between tests.
 */
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "support/NearMatchers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {
// q and -q are the same rotation.
::testing::AssertionResult sameRotation(const Quaternion& actual, const Quaternion& expected, float tolerance) {
    // Checks the direct match first, then the negated one.
    if (QuatNear(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    // Both signs have to be tried because a quaternion and its negation build the same matrix; for
    // example, (0, 1, 0, 0) and (0, -1, 0, 0) are both a half turn about x.
    return QuatNear(actual, Quaternion(-expected.r, -expected.i, -expected.j, -expected.k), tolerance);
}

::testing::AssertionResult matNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The comparison is written as !(difference <= tolerance) so that a NaN in either
            // matrix fails, since every comparison with NaN is false. A tolerance of 0 demands
            // exact equality.
            if (!(std::fabs(actual[r][c] - expected[r][c]) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "] is " << actual[r][c] << ", expected " << expected[r][c];
        }
    }
    return ::testing::AssertionSuccess();
}

bool hasNaN(const Quaternion& q) {
    // Only NaN is detected; an infinite component would pass this check.
    return std::isnan(q.r) || std::isnan(q.i) || std::isnan(q.j) || std::isnan(q.k);
}

Quaternion halfAngle(float angle, float x, float y, float z) {
    // The axis is not normalised, so callers pass a unit axis. For example, halfAngle(PI / 2, 0,
    // 0, 1) is about (0.7071, 0, 0, 0.7071).
    return Quaternion(std::cos(angle / 2), x * std::sin(angle / 2), y * std::sin(angle / 2), z * std::sin(angle / 2));
}

// The sign convention of Matrix4::toQuaternion: the rotation (r, i, j, k)
// comes back as (r, -i, j, -k).
Quaternion mirrored(const Quaternion& q) {
    // For example, (0.5, 0.5, 0.5, 0.5) becomes (0.5, -0.5, 0.5, -0.5).
    return Quaternion(q.r, -q.i, q.j, -q.k);
}
}  // namespace

// ---------------------------------------------------------------- Vec4

TEST(Vec4Maths, DotUsesThreeComponentsWhileLengthsUseFour) {
    const Vec4 a(1, 2, 3, 4);
    // The dot product gives 1 + 2 + 3 = 6 because w is ignored, while magnitudeSquared adds 16 for
    // w, giving 30.
    EXPECT_FLOAT_EQ(a.dot(Vec4(1, 1, 1, 1)), 6.0f);
    EXPECT_FLOAT_EQ(a.magnitudeSquared(), 30.0f);
    EXPECT_FLOAT_EQ(a.magnitude(), std::sqrt(30.0f));
    EXPECT_TRUE(Vec4Near(Vec4(1, 0, 0, 5).cross(Vec4(0, 1, 0, 7)), Vec4(0, 0, 1, 0), 0));
    // Cross ignores w and returns w = 0: (2, 3, 4) x (5, 6, 7) = (3*7 - 4*6, 4*5 - 2*7, 2*6 - 3*5)
    // = (-3, 6, -3).
    EXPECT_TRUE(Vec4Near(Vec4(2, 3, 4, 1).cross(Vec4(5, 6, 7, 1)), Vec4(-3, 6, -3, 0), 0));
}

TEST(Vec4Maths, ArithmeticIsComponentWiseOnAllFour) {
    const Vec4 a(1, 2, 3, 4), b(2, 4, 8, 16);
    EXPECT_TRUE(Vec4Near(a + b, Vec4(3, 6, 11, 20), 0));
    EXPECT_TRUE(Vec4Near(a - b, Vec4(-1, -2, -5, -12), 0));
    EXPECT_TRUE(Vec4Near(-a, Vec4(-1, -2, -3, -4), 0));
    // Vector times vector multiplies component-wise rather than taking a dot product.
    EXPECT_TRUE(Vec4Near(a * b, Vec4(2, 8, 24, 64), 0));
    EXPECT_TRUE(Vec4Near(a * 2.0f, Vec4(2, 4, 6, 8), 0));
    EXPECT_TRUE(Vec4Near(2.0f * a, Vec4(2, 4, 6, 8), 0));
    EXPECT_TRUE(Vec4Near(b / 2.0f, Vec4(1, 2, 4, 8), 0));
    // A scalar divided by a vector divides the scalar by each component: 16 / (2, 4, 8, 16) = (8,
    // 4, 2, 1).
    EXPECT_TRUE(Vec4Near(16.0f / b, Vec4(8, 4, 2, 1), 0));

    Vec4 c = a;
    // c goes through a + b - a = b = (2, 4, 8, 16); then *= a gives (2, 8, 24, 64), and /= 2 gives
    // (1, 4, 12, 32).
    c += b;
    c -= a;
    EXPECT_TRUE(Vec4Near(c, b, 0));
    c *= a;
    c /= 2.0f;
    EXPECT_TRUE(Vec4Near(c, Vec4(1, 4, 12, 32), 0));
    c.negate();
    // negate followed by absoluteValue restores the positive values.
    c.absoluteValue();
    EXPECT_TRUE(Vec4Near(c, Vec4(1, 4, 12, 32), 0));
    c.reset();
    EXPECT_TRUE(Vec4Near(c, Vec4(), 0));
}

TEST(Vec4Maths, AliasesShareStorage) {
    Vec4 a(1, 2, 3, 4);
    // The size equals exactly four floats, so the x/r, z/b/p and v[] aliases must overlay one
    // storage rather than add fields.
    EXPECT_EQ(sizeof(Vec4), 4 * sizeof(float));
    EXPECT_EQ(a.r, 1.0f);
    EXPECT_EQ(a.a, 4.0f);
    EXPECT_EQ(a.p, 3.0f);
    EXPECT_EQ(a.v[Y_COMPONENT], 2.0f);
    a.v[B_COMPONENT] = 9.0f;
    EXPECT_EQ(a.z, 9.0f);
    // directXVector keeps the order x, y, z, w.
    const GpuVector g = a.directXVector();
    EXPECT_EQ(g.x, 1.0f);
    EXPECT_EQ(g.z, 9.0f);
    EXPECT_EQ(g.w, 4.0f);
}

TEST(Vec4Maths, NormalizeUsesAllFourAndLeavesNearZeroAlone) {
    struct Case {
        Vec4 in, out;
    };
    // The length of (3, 0, 4, 0) is 5, which gives (0.6, 0, 0.8, 0). The length of (1, 1, 1, 1) is
    // 2 because w counts. The zero vector and a vector of length 5e-7 come back unscaled instead
    // of being stretched to unit length.
    const Case cases[] = {
        {Vec4(0, 0, 0, 0), Vec4(0, 0, 0, 0)},         {Vec4(3, 0, 4, 0), Vec4(0.6f, 0, 0.8f, 0)},
        {Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 1)},         {Vec4(1, 1, 1, 1), Vec4(0.5f, 0.5f, 0.5f, 0.5f)},
        {Vec4(5e-7f, 0, 0, 0), Vec4(5e-7f, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        Vec4 v = c.in;
        v.normalize();
        EXPECT_TRUE(Vec4Near(v, c.out, 1e-7f)) << c.in;
    }
}

TEST(Vec4Maths, ClampAndEqualityUseTheTolerance) {
    Vec4 v(1e-7f, 0.5f, -5e-7f, 1);
    // Components whose magnitude is below EPSILON, here 1e-7 and -5e-7, are set to 0.
    v.clamp();
    EXPECT_TRUE(Vec4Near(v, Vec4(0, 0.5f, 0, 1), 0));

    Vec4 edge(EPSILON, -EPSILON, 0, 0);
    // Values exactly at ±EPSILON survive, so the cut-off is strictly below EPSILON.
    edge.clamp();
    EXPECT_EQ(edge.x, EPSILON);
    EXPECT_EQ(edge.y, -EPSILON);

    // Equality compares within a tolerance: differences of EPSILON or 1e-7 count as equal, 0.001
    // does not, and NaN is never equal.
    EXPECT_TRUE(Vec4(0, 1, 2, 3) == Vec4(EPSILON, 1, 2, 3));
    EXPECT_FALSE(Vec4(0, 1, 2, 3) != Vec4(0, 1, 2, 3 + 1e-7f));
    EXPECT_TRUE(Vec4(0, 1, 2, 3) != Vec4(0, 1, 2, 3.001f));
    EXPECT_TRUE(Vec4(0, 0, 0, 0) != Vec4(0, 0, 0, NAN));
}

TEST(Vec4Maths, StreamsWithPercentG) {
    std::ostringstream os;
    os << Vec4(1.5f, -2, 1e-7f, 100000000);
    // The output uses %g formatting, so 1e-7 prints as 1e-07 and 1e8 as 1e+08.
    EXPECT_EQ(os.str(), "Vec4(1.5, -2, 1e-07, 1e+08)");
}

TEST(Vec4Maths, RowVectorTimesRotationIsTheInverseRotation) {
    const Matrix4 rot = halfAngle(PI / 2, 0, 0, 1).generateRotation();
    const Vec4 x(1, 0, 0, 0);
    // The matrix of a quarter turn about z maps column vector x to y. A row vector is multiplied
    // by the transpose, which for a rotation is the inverse, so the result is -y.
    EXPECT_TRUE(Vec4Near(rot * x, Vec4(0, 1, 0, 0), 1e-6f));
    EXPECT_TRUE(Vec4Near(x * rot, Vec4(0, -1, 0, 0), 1e-6f));

    Matrix4 m;
    m[0][1] = 2;
    m[2][3] = 5;
    // Each result entry is a column sum of v times m: column 1 gives m[0][1] + m[1][1] = 2 + 1 =
    // 3, and column 3 gives m[2][3] + m[3][3] = 5 + 1 = 6.
    EXPECT_TRUE(Vec4Near(Vec4(1, 1, 1, 1) * m, Vec4(1, 3, 1, 6), 0));
}

TEST(Vec4Maths, RotateTurnsAboutTheAxisAndKeepsW) {
    Vec4 v(1, 0, 0, 1);
    // The axis has length 2 and the result is still a pure quarter turn taking x to y, while w
    // keeps its value of 1.
    v.rotate(Vec4(0, 0, 2, 0), PI / 2);
    EXPECT_TRUE(Vec4Near(v, Vec4(0, 1, 0, 1), 1e-6f));

    Vec4 u(0, 0, 1, 0);
    // Turning z about y by a quarter turn gives +x, which is the right-handed sense.
    u.rotate(Vec4(0, 1, 0, 0), PI / 2);
    EXPECT_TRUE(Vec4Near(u, Vec4(1, 0, 0, 0), 1e-6f));
}

TEST(Vec4Maths, LerpWeightsTheFirstArgumentByT) {
    // lerp(a, b, t) computes t*a + (1 - t)*b: 0.25*4 + 0.75*8 = 7. At t = 1 it returns a, and at t
    // = 0 it returns b.
    EXPECT_FLOAT_EQ(lerp(4.0f, 8.0f, 0.25f), 7.0f);
    EXPECT_DOUBLE_EQ(lerp(4.0, 8.0, 1.0), 4.0);
    EXPECT_TRUE(Vec4Near(lerp(Vec4(4, 0, 8, 1), Vec4(8, 4, 0, 1), 0.25), Vec4(7, 3, 2, 1), 1e-6f));
    EXPECT_TRUE(Vec4Near(lerp(Vec4(4, 0, 8, 1), Vec4(8, 4, 0, 1), 0.0f), Vec4(8, 4, 0, 1), 0));
}

TEST(Vec4Maths, MakeOrthonormalBuildsARightHandedBasis) {
    Vec4 x(2, 0, 0, 0), y(1, 3, 0, 0), z(9, 9, 9, 9);
    // x is normalised, y loses its x part and is normalised, and z is overwritten with x cross y.
    // The input (9, 9, 9, 9) is discarded.
    makeOrthonormal(x, y, z);
    EXPECT_TRUE(Vec4Near(x, Vec4(1, 0, 0, 0), 1e-6f));
    EXPECT_TRUE(Vec4Near(y, Vec4(0, 1, 0, 0), 1e-6f));
    EXPECT_TRUE(Vec4Near(z, Vec4(0, 0, 1, 0), 1e-6f));

    Vec4 a(1, 2, 3, 0), b(-2, 0.5f, 1, 0), c;
    makeOrthonormal(a, b, c);
    EXPECT_NEAR(a.dot(b), 0, 1e-6f);
    EXPECT_NEAR(a.dot(c), 0, 1e-6f);
    EXPECT_NEAR(b.dot(c), 0, 1e-6f);
    // c equals a cross b, so the basis is right-handed as well as orthonormal.
    EXPECT_TRUE(Vec4Near(a.cross(b), c, 1e-6f));
    EXPECT_NEAR(c.magnitude(), 1, 1e-6f);
}

TEST(Vec4Maths, MakeOrthonormalWithParallelInputsOnlyZeroesZ) {
    Vec4 x(1, 2, 3, 0), y(2, 4, 6, 1), z(5, 5, 5, 5);
    // y is 2x in its first three components. Neither x nor y is normalised or changed, even though
    // x has length sqrt(14); only z is cleared.
    makeOrthonormal(x, y, z);
    EXPECT_TRUE(Vec4Near(x, Vec4(1, 2, 3, 0), 0));
    EXPECT_TRUE(Vec4Near(y, Vec4(2, 4, 6, 1), 0));
    EXPECT_TRUE(Vec4Near(z, Vec4(0, 0, 0, 0), 0));
}

// ---------------------------------------------------------------- Matrix4

TEST(Matrix4Maths, ConstructorsAndSettersPlaceElementsRowMajor) {
    // The nine-argument constructor fills the upper-left 3x3 and leaves the rest identity, so the
    // identity values equal the default matrix.
    EXPECT_TRUE(matNear(Matrix4(1, 0, 0, 0, 1, 0, 0, 0, 1), Matrix4(), 0));

    const Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const float* flat = &m.data[0][0];
    // Memory order is row by row, with a 0 closing each of the first three rows and 1 at [3][3].
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(flat[n], expected[n]) << n;
    EXPECT_TRUE(Vec4Near(m.getColumn(1), Vec4(2, 5, 8, 0), 0));

    Matrix4 t;
    // translate writes x, y, z into column 3 and ignores the w of 42. A point with w = 1 moves by
    // (7, 8, 9), while a direction with w = 0 stays put.
    t.translate(Vec4(7, 8, 9, 42));
    EXPECT_EQ(t.data[0][3], 7.0f);
    EXPECT_EQ(t.data[1][3], 8.0f);
    EXPECT_EQ(t.data[2][3], 9.0f);
    EXPECT_EQ(t.data[3][3], 1.0f);
    EXPECT_TRUE(Vec4Near(t * Vec4(1, 1, 1, 1), Vec4(8, 9, 10, 1), 0));
    EXPECT_TRUE(Vec4Near(t * Vec4(1, 1, 1, 0), Vec4(1, 1, 1, 0), 0));

    Matrix4 s(m);
    // scale3 replaces the whole 3x3, discarding m's values, and ignores w. scale(5, 6, 7) replaces
    // it the same way.
    s.scale3(Vec4(2, 3, 4, 99));
    EXPECT_TRUE(matNear(s, Matrix4(2, 0, 0, 0, 3, 0, 0, 0, 4), 0));
    s.scale(5, 6, 7);
    EXPECT_TRUE(matNear(s, Matrix4(5, 0, 0, 0, 6, 0, 0, 0, 7), 0));
    // zero clears all sixteen elements, including [3][3].
    s.zero();
    EXPECT_EQ(s.data[3][3], 0.0f);

    Matrix4 b(m);
    // basis stores each vector as a column, so the result is the transpose of m.
    b.basis(Vec4(1, 2, 3, 9), Vec4(4, 5, 6, 9), Vec4(7, 8, 9, 9));
    EXPECT_TRUE(matNear(b, Matrix4(1, 4, 7, 2, 5, 8, 3, 6, 9), 0));
    EXPECT_TRUE(matNear(b.transpose(), m, 0));
}

TEST(Matrix4Maths, ProductsApplyTheRightOperandFirst) {
    Matrix4 t;
    t.translate(Vec4(10, 0, 0));
    const Matrix4 r = halfAngle(PI / 2, 0, 0, 1).generateRotation();
    const Vec4 p(1, 0, 0, 1);
    // Rotate, then translate.
    EXPECT_TRUE(Vec4Near((t * r) * p, Vec4(10, 1, 0, 1), 1e-6f));
    // Translate, then rotate.
    EXPECT_TRUE(Vec4Near((r * t) * p, Vec4(0, 11, 0, 1), 1e-5f));
    Matrix4 acc = t;
    // *= multiplies on the right, matching t * r.
    acc *= r;
    EXPECT_TRUE(matNear(acc, t * r, 0));

    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Scalars scale all sixteen elements, the last row included.
    Matrix4 twice = m * 2.0f;
    EXPECT_EQ(twice[3][3], 2.0f);
    EXPECT_EQ(twice[1][2], 12.0f);
    twice /= 2.0f;
    EXPECT_TRUE(matNear(twice, m, 0));
    // Dividing by 0.5 and then multiplying by 0.5 are exact in binary, so tolerance 0 holds.
    EXPECT_TRUE(matNear((m / 0.5f) * 0.5f, m, 0));
}

TEST(Matrix4Maths, DeterminantAndInverse) {
    Matrix4 general;
    const float values[16] = {2, -1, 0, 3, 1, 4, -2, 0, 0, 5, 1, -1, 3, 0, 2, 1};
    // The values are filled in row-major order through n / 4 and n % 4.
    for (int n = 0; n < 16; ++n)
        general.data[n / 4][n % 4] = values[n];
    // Integer matrix: the determinant is exact.
    EXPECT_EQ(general.determinant(), -103.0f);
    EXPECT_TRUE(matNear(general * general.inverse(), Matrix4(), 1e-5f));
    EXPECT_TRUE(matNear(general.inverse() * general, Matrix4(), 1e-5f));

    Matrix4 affine = halfAngle(0.7f, 0.6f, 0, 0.8f).generateRotation(Vec4(1, -2, 3));
    affine *= Matrix4().scale(2, 3, 4);
    // A rotation has determinant 1 and the translation does not change it, so only the scales 2 *
    // 3 * 4 = 24 remain.
    EXPECT_NEAR(affine.determinant(), 24.0f, 1e-4f);
    EXPECT_TRUE(matNear(affine.inverse() * affine, Matrix4(), 1e-5f));

    // Row 2 is twice row 1.
    Matrix4 singular(1, 2, 3, 2, 4, 6, 7, 8, 9);
    singular.data[0][3] = 5;
    EXPECT_EQ(singular.determinant(), 0.0f);
    // The inverse of a zero-determinant matrix is the matrix unchanged, including the 5 written
    // into the translation column.
    EXPECT_TRUE(matNear(singular.inverse(), singular, 0));
}

TEST(Matrix4Maths, GpuMatrixKeepsMemoryOrder) {
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    m.data[1][3] = 10;
    const GpuMatrix g = m.directXMatrix();
    // Index 7 is row 1, column 3 (1 * 4 + 3), so the GPU copy keeps the same memory order, and
    // constructing a Matrix4 from it round-trips.
    EXPECT_EQ(g.data()[7], 10.0f);
    EXPECT_EQ(g.m[2], 3.0f);
    EXPECT_TRUE(matNear(Matrix4(g), m, 0));
}

// ---------------------------------------------------------------- Quaternion

TEST(QuaternionMaths, HamiltonProductAndInverse) {
    const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    // These are the Hamilton rules: ij = k, ji = -k, jk = i and k² = -1.
    EXPECT_TRUE(QuatNear(i * j, k, 0));
    EXPECT_TRUE(QuatNear(j * i, Quaternion(0, 0, 0, -1), 0));
    EXPECT_TRUE(QuatNear(j * k, i, 0));
    EXPECT_TRUE(QuatNear(k * k, Quaternion(-1, 0, 0, 0), 0));

    const Quaternion q(1, 2, 3, 4);
    EXPECT_TRUE(QuatNear(q * q.inverse(), Quaternion(), 1e-6f));
    // The inverse is the conjugate over the squared norm: 1 + 4 + 9 + 16 = 30.
    EXPECT_TRUE(QuatNear(q.inverse(), Quaternion(1 / 30.f, -2 / 30.f, -3 / 30.f, -4 / 30.f), 1e-7f));

    // A rotation composed with another: the right operand acts first.
    const Quaternion a = halfAngle(0.4f, 0, 1, 0), b = halfAngle(-1.1f, 1, 0, 0);
    EXPECT_TRUE(matNear((a * b).generateRotation(), a.generateRotation() * b.generateRotation(), 1e-6f));
}

TEST(QuaternionMaths, ZeroQuaternionNormalizesAndInvertsToIdentity) {
    Quaternion zero(0, 0, 0, 0);
    // A zero quaternion inverts to identity instead of dividing by zero.
    EXPECT_TRUE(QuatNear(zero.inverse(), Quaternion(), 0));
    // Here the squared norm, 1e-60, is below the smallest float, and the result is also identity.
    EXPECT_TRUE(QuatNear(Quaternion(0, 1e-30f, 0, 0).inverse(), Quaternion(), 0));
    zero.normalize();
    // normalize turns zero into identity, not zeros. (0, 3, 0, 4) has norm 5, which gives (0, 0.6,
    // 0, 0.8).
    EXPECT_TRUE(QuatNear(zero, Quaternion(), 0));

    Quaternion q(0, 3, 0, 4);
    q.normalize();
    EXPECT_TRUE(QuatNear(q, Quaternion(0, 0.6f, 0, 0.8f), 1e-7f));
}

TEST(QuaternionMaths, MultiplyAssignDropsTinyComponentsOfTheLeftSide) {
    Quaternion q(1, 5e-7f, 0, 0);
    // The 5e-7 i component is below EPSILON and is dropped before the product, which leaves
    // exactly j.
    q *= Quaternion(0, 0, 1, 0);
    // Without the clean-up the k component would be -5e-7.
    EXPECT_EQ(q.k, 0.0f);
    EXPECT_EQ(q.j, 1.0f);

    Quaternion c(5e-7f, -5e-7f, EPSILON, 1);
    // Quaternion clamp follows the same strict EPSILON cut-off as Vec4::clamp.
    c.clamp();
    EXPECT_TRUE(QuatNear(c, Quaternion(0, 0, EPSILON, 1), 0));
    EXPECT_TRUE(Quaternion(1, 0, 0, 0) == Quaternion(1 - 1e-7f, EPSILON, 0, 0));
    EXPECT_TRUE(Quaternion(1, 0, 0, 0) != Quaternion(1, 0, 0, 1e-5f));
}

TEST(QuaternionMaths, GpuLayoutPutsTheScalarLast) {
    const Quaternion q(1, 2, 3, 4);
    // The vector part goes to x, y, z and the scalar to w. Constructing back from the GPU layout
    // returns the original.
    const GpuQuaternion g = q.directXQuaternion();
    EXPECT_EQ(g.x, 2.0f);
    EXPECT_EQ(g.y, 3.0f);
    EXPECT_EQ(g.z, 4.0f);
    EXPECT_EQ(g.w, 1.0f);
    EXPECT_TRUE(QuatNear(Quaternion(g), q, 0));
}

TEST(QuaternionMaths, GenerateRotationAndAxisAngle) {
    EXPECT_TRUE(matNear(Quaternion().generateRotation(), Matrix4(), 0));
    EXPECT_TRUE(QuatNear(Matrix4().toQuaternion(), Quaternion(), 0));

    // The axis w of 7 is ignored, and the result is (cos(θ/2), axis * sin(θ/2)).
    const Quaternion aboutY = Quaternion::fromAxisAngle(Vec4(0, 1, 0, 7), PI / 2);
    EXPECT_TRUE(QuatNear(aboutY, Quaternion(std::cos(PI / 4), 0, std::sin(PI / 4), 0), 1e-7f));
    // The axis of length 3 is normalised: a half turn gives (cos 90°, 0, 0, sin 90°) = (0, 0, 0,
    // 1).
    EXPECT_TRUE(QuatNear(Quaternion::fromAxisAngle(Vec4(0, 0, 3, 0), PI), Quaternion(0, 0, 0, 1), 1e-6f));

    // A quarter turn about y takes +z to +x; the translation lands in 3, 7, 11.
    const Matrix4 m = aboutY.generateRotation(Vec4(5, 6, 7, 8));
    // The point (0, 0, 1) turns to (1, 0, 0) and is then offset by (5, 6, 7); the w of 8 is not
    // used.
    EXPECT_TRUE(Vec4Near(m * Vec4(0, 0, 1, 1), Vec4(6, 6, 7, 1), 1e-6f));
    EXPECT_EQ(m.data[0][3], 5.0f);
    EXPECT_EQ(m.data[1][3], 6.0f);
    EXPECT_EQ(m.data[2][3], 7.0f);
    EXPECT_EQ(m.data[3][3], 1.0f);
}

TEST(QuaternionMaths, ToQuaternionNegatesIAndK) {
    // Rotations of all sizes about the three axes and an oblique one: the
    // matrix of (r, i, j, k) converts back to (r, -i, j, -k).
    const Vec4 axes[] = {Vec4(1, 0, 0), Vec4(0, 1, 0), Vec4(0, 0, 1), Vec4(0.48f, -0.6f, 0.64f)};
    for (const Vec4& axis : axes) {
        // The loop makes 21 steps from -170 to exactly 170; the sums are integers, so they stay
        // exact.
        for (float degrees = -170; degrees <= 170; degrees += 17) {
            const Quaternion q = Quaternion::fromAxisAngle(axis, degrees * PI / 180);
            EXPECT_TRUE(QuatNear(q.generateRotation().toQuaternion(), mirrored(q), 2e-6f)) << axis << " by " << degrees;
        }
    }
    const float theta = 0.9f;
    const Quaternion aboutY = halfAngle(theta, 0, 1, 0);
    // About y, i and k are zero, so the mirrored result is q itself; about x, only i changes sign.
    EXPECT_TRUE(QuatNear(aboutY.generateRotation().toQuaternion(), aboutY, 1e-6f));
    const Quaternion aboutX = halfAngle(theta, 1, 0, 0);
    EXPECT_TRUE(QuatNear(aboutX.generateRotation().toQuaternion(),
                         Quaternion(std::cos(theta / 2), -std::sin(theta / 2), 0, 0), 1e-6f));
}

TEST(QuaternionMaths, ToQuaternionNearAHalfTurnStaysFinite) {
    // At and near 180 degrees the trace is -1 (or, through rounding, below):
    // the result is still the rotation, in the same sign convention.
    const Vec4 axes[] = {Vec4(1, 0, 0), Vec4(0, 1, 0), Vec4(0, 0, 1), Vec4(0.48f, -0.6f, 0.64f),
                         Vec4(-0.36f, 0.48f, 0.8f)};
    // 180.1 and 185 go past a half turn, so the conversion must also handle rotations given with
    // angles above 180 degrees.
    const float angles[] = {172, 175, 179, 179.9f, 180, 180.1f, 185};
    for (const Vec4& axis : axes) {
        for (float degrees : angles) {
            const Quaternion q = Quaternion::fromAxisAngle(axis, degrees * PI / 180);
            const Quaternion back = q.generateRotation().toQuaternion();
            EXPECT_FALSE(hasNaN(back)) << axis << " by " << degrees;
            // Within 1 degree of a half turn the trace formula keeps only a
            // few digits; it is still the same rotation.
            const float tolerance = std::fabs(std::fabs(degrees) - 180) > 1 ? 5e-6f : 1e-3f;
            EXPECT_TRUE(sameRotation(back, mirrored(q), tolerance)) << axis << " by " << degrees;
            // The scalar is kept non-negative, which pins the sign that sameRotation alone would
            // leave open.
            EXPECT_GE(back.r, 0.0f);
        }
    }

    // Exact half turns, and one whose diagonal sums a little below -1.
    EXPECT_TRUE(sameRotation(Matrix4(1, 0, 0, 0, -1, 0, 0, 0, -1).toQuaternion(), Quaternion(0, 1, 0, 0), 0));
    EXPECT_TRUE(sameRotation(Matrix4(-1, 0, 0, 0, 1, 0, 0, 0, -1).toQuaternion(), Quaternion(0, 0, 1, 0), 0));
    EXPECT_TRUE(sameRotation(Matrix4(-1, 0, 0, 0, -1, 0, 0, 0, 1).toQuaternion(), Quaternion(0, 0, 0, 1), 0));
    // This diagonal sums to about -1.0000002, so 1 + trace is slightly negative here.
    const Quaternion rounded = Matrix4(0.9999999f, 0, 0, 0, -1.0000001f, 0, 0, 0, -1).toQuaternion();
    EXPECT_FALSE(hasNaN(rounded));
    EXPECT_TRUE(sameRotation(rounded, Quaternion(0, 1, 0, 0), 1e-6f));
}

TEST(QuaternionMaths, UpdateIntegratesAngularVelocity) {
    // A quarter turn per second about y, in 1000 steps of a millisecond.
    Quaternion q;
    // 1000 steps × 0.001 s × PI/2 rad/s give a total of PI/2 radians.
    for (int step = 0; step < 1000; ++step)
        q.update(Vec4(0, PI / 2, 0, 0), 0.001f);
    EXPECT_TRUE(sameRotation(q, Quaternion::fromAxisAngle(Vec4(0, 1, 0), PI / 2), 1e-3f));
    // Each update renormalises, so the unit norm holds after 1000 steps.
    EXPECT_NEAR(q.r * q.r + q.i * q.i + q.j * q.j + q.k * q.k, 1.0f, 1e-6f);

    // One explicit step: q += (w * q) / 2, then normalised.
    Quaternion step = halfAngle(0.3f, 1, 0, 0);
    const Quaternion before = step;
    step.update(Vec4(0, 0, 2, 0), 0.1f);
    // The angular velocity times dt, (0, 2, 0) × 0.1, becomes the pure quaternion (0, 0, 0, 0.2),
    // which multiplies q from the left.
    Quaternion expected = Quaternion(0, 0, 0, 0.2f) * before;
    expected = Quaternion(before.r + expected.r / 2, before.i + expected.i / 2, before.j + expected.j / 2,
                          before.k + expected.k / 2);
    expected.normalize();
    EXPECT_TRUE(QuatNear(step, expected, 1e-7f));

    // Velocities below the tolerance do not move it.
    Quaternion still;
    // A velocity below the tolerance leaves the quaternion exactly at identity.
    still.update(Vec4(1e-7f, 0, 0, 0), 1.0f);
    EXPECT_TRUE(QuatNear(still, Quaternion(), 0));
}

namespace {
// The direction that the transform component reads back from an orientation:
// the third column of its rotation with the middle component negated, which
// undoes toQuaternion's sign convention.
Vec4 readBackDirection(const Quaternion& q) {
    const Matrix4 m = q.generateRotation();
    // Column 2 holds the image of +z; w is 0, so the result is a direction.
    return Vec4(m[0][2], -m[1][2], m[2][2], 0);
}
}  // namespace

TEST(QuaternionMaths, HorizontalDirectionsGiveTheTurnAboutY) {
    // This gives 16 horizontal unit directions; a = 0 is +z.
    for (float degrees = -180; degrees < 180; degrees += 22.5f) {
        const float a = degrees * PI / 180;
        const Vec4 d(std::sin(a), 0, std::cos(a), 0);
        // The direction is scaled by 3, and the result is still the unit turn, so its length does
        // not matter.
        const Quaternion fixedUp(d * 3.0f);
        EXPECT_FALSE(hasNaN(fixedUp)) << degrees;
        EXPECT_TRUE(sameRotation(fixedUp, Quaternion::fromAxisAngle(Vec4(0, 1, 0), a), 1e-6f)) << degrees;
        EXPECT_TRUE(Vec4Near(fixedUp.generateRotation() * Vec4(0, 0, 1, 0), d, 1e-6f)) << degrees;
        // For horizontal directions the adapting-up form agrees with the fixed-up one.
        EXPECT_TRUE(sameRotation(Quaternion::fromDirectionWithAdaptingUpVector(d), fixedUp, 1e-6f)) << degrees;
    }
}

TEST(QuaternionMaths, AdaptingUpVectorCoversEveryDirection) {
    // Straight up, straight down and behind used to be the degenerate cases.
    std::vector<Vec4> directions = {Vec4(0, 1, 0),      Vec4(0, -1, 0),          Vec4(0, 0, -1),
                                    Vec4(0.01f, 0, -1), Vec4(0, 0.1f, -1),       Vec4(0.2f, -0.3f, -1),
                                    Vec4(1, 1, 0),      Vec4(0.3f, 0.9f, -0.1f), Vec4(-0.5f, -5, 0.2f)};
    // Nine elevations times twelve azimuths add 108 directions.
    for (float e = -80; e <= 80; e += 20)
        for (float a = -180; a < 180; a += 30)
            directions.emplace_back(std::cos(e * PI / 180) * std::sin(a * PI / 180), std::sin(e * PI / 180),
                                    std::cos(e * PI / 180) * std::cos(a * PI / 180));
    // d is taken by value, so normalising it for the comparison leaves the list and the
    // unnormalised input untouched.
    for (Vec4 d : directions) {
        const Quaternion q = Quaternion::fromDirectionWithAdaptingUpVector(d);
        d.normalize();
        EXPECT_FALSE(hasNaN(q)) << d;
        EXPECT_TRUE(Vec4Near(readBackDirection(q), d, 2e-3f)) << d;
    }
    // A zero direction gives identity.
    EXPECT_TRUE(QuatNear(Quaternion::fromDirectionWithAdaptingUpVector(Vec4()), Quaternion(), 0));
}

TEST(QuaternionMaths, DirectionOfATurnAboutXOrYGivesTheTurnBack) {
    // The transform component measures roll against the rotation rebuilt
    // from its own direction; for turns about x or y alone that rotation is
    // the turn itself, also beyond a quarter turn and close to a half turn.
    const float angles[] = {-178, -150, -120, -60, -10, 0, 30, 80, 100, 135, 170, 178};
    for (float degrees : angles) {
        for (const Vec4& axis : {Vec4(1, 0, 0), Vec4(0, 1, 0)}) {
            const Quaternion turn = Quaternion::fromAxisAngle(axis, degrees * PI / 180);
            const Quaternion rebuilt = Quaternion::fromDirectionWithAdaptingUpVector(readBackDirection(turn));
            // The tolerance of 1e-3 covers angles as far out as ±178.
            EXPECT_TRUE(sameRotation(rebuilt, turn, 1e-3f)) << axis << " by " << degrees;
        }
    }
}

TEST(QuaternionMaths, FixedUpVectorStaysFiniteWhenVertical) {
    // Vertical directions and the zero vector are checked only for NaN, not for which rotation
    // they give.
    for (const Vec4& d : {Vec4(0, 1, 0), Vec4(0, -2, 0), Vec4(0, 0, 0)})
        EXPECT_FALSE(hasNaN(Quaternion(d))) << d;
}
