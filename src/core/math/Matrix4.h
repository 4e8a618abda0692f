#pragma once

#include "core/math/Vector.h"

class Quaternion;

// A matrix as the GPU side takes it: the sixteen floats of a Matrix4 in its
// memory order (row-major, translation in elements 3, 7 and 11). Uploaded with
// glUniformMatrix4fv(location, 1, GL_TRUE, m.m) a shader sees the matrix as the
// engine means it, for column vectors; with GL_FALSE it sees the transpose,
// which is the row-vector convention the effects use for their constants.
struct GpuMatrix {
    float m[16];

    const float* data() const { return m; }
};

// A 4x4 transform, stored row-major, acting on column vectors (M * v). The
// translation lives in the last column: elements 3, 7 and 11 of the flat
// layout. The last row of an affine matrix is (0, 0, 0, 1).
class Matrix4 {
public:
    float data[4][4];

    // The identity. This and the rotation form below are defined in the
    // header: contacts and frames build them per pair.
    Matrix4()
        : data{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}} {
    }
    // Rows (a, b, c, 0), (d, e, f, 0), (g, h, i, 0), (0, 0, 0, 1).
    Matrix4(float a, float b, float c, float d, float e, float f, float g, float h, float i)
        : data{{a, b, c, 0.0f}, {d, e, f, 0.0f}, {g, h, i, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}} {}
    explicit Matrix4(const GpuMatrix& m);

    GpuMatrix directXMatrix() const;

    // Row rhs as four floats.
    float* operator[](int rhs) { return data[rhs]; }
    const float* operator[](int rhs) const { return data[rhs]; }

    Vec4 getColumn(int index) const;

    // The setters below replace the whole matrix and return it.
    Matrix4& zero();
    // All zero, then the diagonal (x, y, z, 1).
    Matrix4& scale(float x, float y, float z);
    Matrix4& scale3(const Vec4& pos);
    // The identity with pos's x, y, z in elements 3, 7 and 11.
    Matrix4& translate(const Vec4& pos);
    // Columns 0, 1, 2 from the x, y, z of the three vectors; the last row and
    // column as the identity's.
    Matrix4& basis(const Vec4& x, const Vec4& y, const Vec4& z);

    Matrix4 transpose() const;
    float determinant() const;
    // The adjugate divided by the determinant; a singular matrix (determinant
    // exactly 0) is returned unchanged.
    Matrix4 inverse() const;

    // this * rhs: applied to a column vector, rhs acts first.
    Matrix4 operator*(const Matrix4& rhs) const;
    Matrix4& operator*=(const Matrix4& rhs);
    // The column-vector product over all four rows and columns.
    Vec4 operator*(const Vec4& rhs) const {
        Vec4 result;
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int c = 0; c < 4; ++c)
                sum += data[r][c] * rhs.v[c];
            result.v[r] = sum;
        }
        return result;
    }

    Matrix4 operator*(float rhs) const;
    Matrix4 operator/(float rhs) const;
    Matrix4& operator*=(float rhs);
    Matrix4& operator/=(float rhs);

    // The rotation of the upper 3x3 block as a quaternion. For a rotation built
    // by Quaternion::generateRotation from (r, i, j, k) the result is
    // (r, -i, j, -k): i and k come back negated. The direction functions of the
    // transform component are built on exactly that convention.
    Quaternion toQuaternion() const;
};
