#pragma once

#include <cmath>
#include <cstdint>
#include <iosfwd>

// Tolerance of every maths comparison and of the clean-up of near-zero values.
inline constexpr float EPSILON = 1e-6f;
// Single-precision pi.
inline constexpr float PI = 3.14159265358979323846f;

class Matrix4;

// Index names for the four components of a Vec4.
enum VectorComponentID : int32_t {
    X_COMPONENT = 0,
    Y_COMPONENT = 1,
    Z_COMPONENT = 2,
    W_COMPONENT = 3,
    R_COMPONENT = 0,
    G_COMPONENT = 1,
    B_COMPONENT = 2,
    A_COMPONENT = 3
};

// A vector in the layout the GPU side takes: four floats, x first. Upload it
// with glUniform4fv(location, 1, &v.x).
struct GpuVector {
    float x, y, z, w;
};

// Four floats used for points (w = 1), directions (w = 0), scales and colours.
// The operations never enforce the meaning of w. The arithmetic is defined
// here in the header: the pair tests, steering and culling run it per object
// and per corner, where a call per operation costs more than the arithmetic.
class Vec4 {
public:
    union {
        struct {
            float x, y, z, w;
        };
        struct {
            float r, g, b, a;
        };
        struct {
            float s, t, p, q;
        };
        float v[4];
    };

    constexpr Vec4(float x_ = 0.0f, float y_ = 0.0f, float z_ = 0.0f, float w_ = 0.0f) : x(x_), y(y_), z(z_), w(w_) {}

    Vec4 operator+(const Vec4& rhs) const { return Vec4(x + rhs.x, y + rhs.y, z + rhs.z, w + rhs.w); }
    Vec4 operator-(const Vec4& rhs) const { return Vec4(x - rhs.x, y - rhs.y, z - rhs.z, w - rhs.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4& operator+=(const Vec4& rhs) {
        x += rhs.x;
        y += rhs.y;
        z += rhs.z;
        w += rhs.w;
        return *this;
    }
    Vec4& operator-=(const Vec4& rhs) {
        x -= rhs.x;
        y -= rhs.y;
        z -= rhs.z;
        w -= rhs.w;
        return *this;
    }
    void negate() {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }

    // Component-wise product.
    Vec4 operator*(const Vec4& rhs) const { return Vec4(x * rhs.x, y * rhs.y, z * rhs.z, w * rhs.w); }
    Vec4& operator*=(const Vec4& rhs) {
        x *= rhs.x;
        y *= rhs.y;
        z *= rhs.z;
        w *= rhs.w;
        return *this;
    }

    Vec4 operator*(float rhs) const { return Vec4(x * rhs, y * rhs, z * rhs, w * rhs); }
    Vec4 operator/(float rhs) const { return Vec4(x / rhs, y / rhs, z / rhs, w / rhs); }
    Vec4& operator*=(float rhs) {
        x *= rhs;
        y *= rhs;
        z *= rhs;
        w *= rhs;
        return *this;
    }
    Vec4& operator/=(float rhs) {
        x /= rhs;
        y /= rhs;
        z /= rhs;
        w /= rhs;
        return *this;
    }

    // This vector as a row times the matrix: component c is the sum over r of
    // v[r] * rhs[r][c]. For a rotation matrix that is the inverse rotation.
    Vec4 operator*(const Matrix4& rhs) const;

    // Over all four components.
    float magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(magnitudeSquared()); }
    // Over x, y and z only.
    float dot(const Vec4& rhs) const { return x * rhs.x + y * rhs.y + z * rhs.z; }
    // The 3-D cross product; w of the result is 0.
    Vec4 cross(const Vec4& rhs) const {
        return Vec4(y * rhs.z - z * rhs.y, z * rhs.x - x * rhs.z, x * rhs.y - y * rhs.x, 0.0f);
    }

    // Divides all four components by the four-component length; a vector whose
    // length is within EPSILON of zero is left as it is.
    void normalize() {
        const float length = magnitude();
        if (length > EPSILON || length < -EPSILON) {
            x /= length;
            y /= length;
            z /= length;
            w /= length;
        }
    }
    void reset() { x = y = z = w = 0.0f; }
    // Clamps the vector to reduce floating point error: components strictly
    // inside (-EPSILON, EPSILON) become 0.
    void clamp();
    void absoluteValue();
    // Rotates x, y, z by angle radians about axis (normalised over all four
    // components, as passed); w is kept.
    void rotate(Vec4 axis, float angle);

    // Equal when every component differs by at most EPSILON.
    bool operator==(const Vec4& rhs) const {
        for (int n = 0; n < 4; ++n) {
            if (!(std::fabs(v[n] - rhs.v[n]) <= EPSILON))
                return false;
        }
        return true;
    }
    bool operator!=(const Vec4& rhs) const { return !(*this == rhs); }

    // The same four values in the GPU-side layout.
    GpuVector directXVector() const { return GpuVector{x, y, z, w}; }
};

inline Vec4 operator*(float lhs, const Vec4& rhs) {
    return rhs * lhs;
}
// The scalar divided by each component.
inline Vec4 operator/(float lhs, const Vec4& rhs) {
    return Vec4(lhs / rhs.x, lhs / rhs.y, lhs / rhs.z, lhs / rhs.w);
}

// Writes "Vec4(x, y, z, w)", each component as %g.
std::ostream& operator<<(std::ostream& os, const Vec4& vec);

// Makes x, y, z an orthonormal basis: z = x cross y, y = z cross x, then all
// three normalised. When x and y are parallel, z becomes zero and x and y keep
// their values.
void makeOrthonormal(Vec4& x, Vec4& y, Vec4& z);

// Interpolation: t = 1 gives a, t = 0 gives b.
template <typename T1, typename T2>
T1 lerp(const T1& a, const T1& b, const T2& t) {
    return a * t + b * (T2(1) - t);
}

// For vectors the weights are taken to float first (1 - t computed at the
// precision of t), then the blend is formed on all four components.
template <typename T2>
Vec4 lerp(const Vec4& a, const Vec4& b, const T2& t) {
    const float ta = static_cast<float>(t);
    const float tb = static_cast<float>(T2(1) - t);
    return a * ta + b * tb;
}
