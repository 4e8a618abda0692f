#include "core/math/Matrix4.h"

#include "core/math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// How far the upper 3x3 block may stray from orthonormal and still be read
// as a rotation (float rotation matrices are off by about 1e-7).
constexpr float kOrthonormalTolerance = 1e-5f;
// Below this squared length the scaled trace formula of toQuaternion has no
// usable direction: the rounding of the elements, about 1e-7 each, would
// decide it.
constexpr float kMinScaledLengthSquared = 1e-10f;

bool isRotationBlock(const float (&m)[4][4]) {
    for (int a = 0; a < 3; ++a) {
        for (int b = a; b < 3; ++b) {
            const float dot = m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
            if (!(std::fabs(dot - (a == b ? 1.0f : 0.0f)) <= kOrthonormalTolerance))
                return false;
        }
    }
    return true;
}
}

Matrix4::Matrix4(const GpuMatrix& m) {
    static_assert(sizeof(data) == sizeof(m.m));
    std::memcpy(data, m.m, sizeof(data));
}

GpuMatrix Matrix4::directXMatrix() const {
    GpuMatrix m;
    std::memcpy(m.m, data, sizeof(m.m));
    return m;
}

Vec4 Matrix4::getColumn(int index) const {
    return Vec4(data[0][index], data[1][index], data[2][index], data[3][index]);
}

Matrix4& Matrix4::zero() {
    for (auto& row : data)
        for (float& element : row)
            element = 0.0f;
    return *this;
}

Matrix4& Matrix4::scale(float x, float y, float z) {
    zero();
    data[0][0] = x;
    data[1][1] = y;
    data[2][2] = z;
    data[3][3] = 1.0f;
    return *this;
}

Matrix4& Matrix4::scale3(const Vec4& pos) {
    return scale(pos.x, pos.y, pos.z);
}

Matrix4& Matrix4::translate(const Vec4& pos) {
    *this = Matrix4();
    data[0][3] = pos.x;
    data[1][3] = pos.y;
    data[2][3] = pos.z;
    return *this;
}

Matrix4& Matrix4::basis(const Vec4& x, const Vec4& y, const Vec4& z) {
    data[0][0] = x.x;
    data[0][1] = y.x;
    data[0][2] = z.x;
    data[0][3] = 0.0f;
    data[1][0] = x.y;
    data[1][1] = y.y;
    data[1][2] = z.y;
    data[1][3] = 0.0f;
    data[2][0] = x.z;
    data[2][1] = y.z;
    data[2][2] = z.z;
    data[2][3] = 0.0f;
    data[3][0] = 0.0f;
    data[3][1] = 0.0f;
    data[3][2] = 0.0f;
    data[3][3] = 1.0f;
    return *this;
}

Matrix4 Matrix4::transpose() const {
    Matrix4 result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.data[r][c] = data[c][r];
    return result;
}

namespace {
// The 2x2 minors of the upper two rows (s) and of the lower two rows (c) of a
// matrix, from which both the determinant and the adjugate are expanded.
struct Minors {
    float s[6];
    float c[6];

    explicit Minors(const float (&a)[4][4]) {
        s[0] = a[0][0] * a[1][1] - a[1][0] * a[0][1];
        s[1] = a[0][0] * a[1][2] - a[1][0] * a[0][2];
        s[2] = a[0][0] * a[1][3] - a[1][0] * a[0][3];
        s[3] = a[0][1] * a[1][2] - a[1][1] * a[0][2];
        s[4] = a[0][1] * a[1][3] - a[1][1] * a[0][3];
        s[5] = a[0][2] * a[1][3] - a[1][2] * a[0][3];

        c[5] = a[2][2] * a[3][3] - a[3][2] * a[2][3];
        c[4] = a[2][1] * a[3][3] - a[3][1] * a[2][3];
        c[3] = a[2][1] * a[3][2] - a[3][1] * a[2][2];
        c[2] = a[2][0] * a[3][3] - a[3][0] * a[2][3];
        c[1] = a[2][0] * a[3][2] - a[3][0] * a[2][2];
        c[0] = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    }

    float determinant() const {
        return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    }
};
}

float Matrix4::determinant() const {
    return Minors(data).determinant();
}

Matrix4 Matrix4::inverse() const {
    const Minors m(data);
    const float det = m.determinant();
    if (det == 0.0f)
        return *this;

    const auto& a = data;
    const float* s = m.s;
    const float* c = m.c;
    Matrix4 adj;
    adj.data[0][0] = a[1][1] * c[5] - a[1][2] * c[4] + a[1][3] * c[3];
    adj.data[0][1] = -a[0][1] * c[5] + a[0][2] * c[4] - a[0][3] * c[3];
    adj.data[0][2] = a[3][1] * s[5] - a[3][2] * s[4] + a[3][3] * s[3];
    adj.data[0][3] = -a[2][1] * s[5] + a[2][2] * s[4] - a[2][3] * s[3];

    adj.data[1][0] = -a[1][0] * c[5] + a[1][2] * c[2] - a[1][3] * c[1];
    adj.data[1][1] = a[0][0] * c[5] - a[0][2] * c[2] + a[0][3] * c[1];
    adj.data[1][2] = -a[3][0] * s[5] + a[3][2] * s[2] - a[3][3] * s[1];
    adj.data[1][3] = a[2][0] * s[5] - a[2][2] * s[2] + a[2][3] * s[1];

    adj.data[2][0] = a[1][0] * c[4] - a[1][1] * c[2] + a[1][3] * c[0];
    adj.data[2][1] = -a[0][0] * c[4] + a[0][1] * c[2] - a[0][3] * c[0];
    adj.data[2][2] = a[3][0] * s[4] - a[3][1] * s[2] + a[3][3] * s[0];
    adj.data[2][3] = -a[2][0] * s[4] + a[2][1] * s[2] - a[2][3] * s[0];

    adj.data[3][0] = -a[1][0] * c[3] + a[1][1] * c[1] - a[1][2] * c[0];
    adj.data[3][1] = a[0][0] * c[3] - a[0][1] * c[1] + a[0][2] * c[0];
    adj.data[3][2] = -a[3][0] * s[3] + a[3][1] * s[1] - a[3][2] * s[0];
    adj.data[3][3] = a[2][0] * s[3] - a[2][1] * s[1] + a[2][2] * s[0];

    return adj * (1.0f / det);
}

Matrix4 Matrix4::operator*(const Matrix4& rhs) const {
    Matrix4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += data[r][k] * rhs.data[k][c];
            result.data[r][c] = sum;
        }
    }
    return result;
}

Matrix4& Matrix4::operator*=(const Matrix4& rhs) {
    *this = *this * rhs;
    return *this;
}

Matrix4 Matrix4::operator*(float rhs) const {
    Matrix4 result(*this);
    result *= rhs;
    return result;
}

Matrix4 Matrix4::operator/(float rhs) const {
    Matrix4 result(*this);
    result /= rhs;
    return result;
}

Matrix4& Matrix4::operator*=(float rhs) {
    for (auto& row : data)
        for (float& element : row)
            element *= rhs;
    return *this;
}

Matrix4& Matrix4::operator/=(float rhs) {
    for (auto& row : data)
        for (float& element : row)
            element /= rhs;
    return *this;
}

Quaternion Matrix4::toQuaternion() const {
    const float* e = &data[0][0];
    const float radicand = data[0][0] + data[1][1] + data[2][2] + 1.0f;
    Quaternion result;

    if (radicand > EPSILON) {
        // The trace formula. Its sign pattern gives (r, -i, j, -k) for the
        // rotation of (r, i, j, k), and callers rely on that convention.
        const float r = std::sqrt(radicand) / 2.0f;
        const float s = 4.0f * r;
        result = Quaternion(r, (e[6] - e[9]) / s, (e[2] - e[8]) / s, (e[1] - e[4]) / s);
        result.normalize();
        return result;
    }

    // Near a half turn the radicand reaches zero, or goes below it through
    // rounding, and the trace formula would divide by zero or take the root
    // of a negative number.
    //
    // For a true rotation the largest diagonal element recovers the
    // quaternion accurately (below). Other matrices, such as the unnormalised
    // bases of the direction functions, keep the trace formula's results:
    // multiplied through by s it reads (radicand, e6 - e9, e2 - e8, e1 - e4),
    // which stays finite and points the same way.
    if (!isRotationBlock(data)) {
        result = Quaternion(std::max(radicand, 0.0f), e[6] - e[9], e[2] - e[8], e[1] - e[4]);
        const float lengthSquared =
            result.r * result.r + result.i * result.i + result.j * result.j + result.k * result.k;
        if (lengthSquared >= kMinScaledLengthSquared) {
            result.normalize();
            return result;
        }
    }

    // Recover the rotation from the largest diagonal element, then give it
    // the same (r, -i, j, -k) convention, with r not negative.
    const auto& m = data;
    float qr, qi, qj, qk;
    if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        const float t = 2.0f * std::sqrt(std::max(1.0f + m[0][0] - m[1][1] - m[2][2], 0.0f));
        qi = t / 4.0f;
        qr = (m[2][1] - m[1][2]) / t;
        qj = (m[0][1] + m[1][0]) / t;
        qk = (m[0][2] + m[2][0]) / t;
    } else if (m[1][1] >= m[2][2]) {
        const float t = 2.0f * std::sqrt(std::max(1.0f + m[1][1] - m[0][0] - m[2][2], 0.0f));
        qj = t / 4.0f;
        qr = (m[0][2] - m[2][0]) / t;
        qi = (m[0][1] + m[1][0]) / t;
        qk = (m[1][2] + m[2][1]) / t;
    } else {
        const float t = 2.0f * std::sqrt(std::max(1.0f + m[2][2] - m[0][0] - m[1][1], 0.0f));
        qk = t / 4.0f;
        qr = (m[1][0] - m[0][1]) / t;
        qi = (m[0][2] + m[2][0]) / t;
        qj = (m[1][2] + m[2][1]) / t;
    }
    if (qr < 0.0f) {
        qr = -qr;
        qi = -qi;
        qj = -qj;
        qk = -qk;
    }
    result = Quaternion(qr, -qi, qj, -qk);
    result.normalize();
    return result;
}
