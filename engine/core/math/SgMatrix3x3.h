#pragma once
// A 3x3 matrix of 32-bit floats in row-major order that applies to column vectors (v' = M * v);
// the engine's rotation record.

#include "engine/core/math/SgVector3.h"

#include <array>
#include <string>
#include <string_view>

class SgByteStream;
class SgStream;

class SgMatrix3x3 {
public:
    static const SgMatrix3x3 IDENTITY;
    static const SgMatrix3x3 ZERO;

    // The identity.
    constexpr SgMatrix3x3() = default;
    // Elements given row by row.
    constexpr SgMatrix3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                          float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

    float GetEntry(int row, int column) const { return m[row][column]; }
    void SetEntry(int row, int column, float value) { m[row][column] = value; }
    SgVector3 GetRow(int row) const { return {m[row][0], m[row][1], m[row][2]}; }
    SgVector3 GetColumn(int column) const { return {m[0][column], m[1][column], m[2][column]}; }
    void SetRow(int row, const SgVector3& v);
    void SetColumn(int column, const SgVector3& v);
    // The three vectors become the columns (m00 = c0.x, m10 = c0.y, m20 = c0.z, ...).
    void SetColumns(const SgVector3& c0, const SgVector3& c1, const SgVector3& c2);

    void MakeIdentity() { *this = IDENTITY; }
    void MakeZero() { *this = ZERO; }
    // m00 = a, m11 = b, m22 = c, all others 0.
    void MakeDiagonal(float a, float b, float c);
    // Rotations by `angle` radians. X: rows (1,0,0), (0,c,s), (0,-s,c); Y: rows (c,0,-s), (0,1,0),
    // (s,0,c); Z: rows (c,s,0), (-s,c,0), (0,0,1) with c = cos, s = sin. These are the transposes of
    // what SgQuat::ToMatrix gives for the same angle and axis.
    void MakeXRotation(float angle);
    void MakeYRotation(float angle);
    void MakeZRotation(float angle);
    // Rotation about the axis (x, y, z), which is used as given (not normalised); with t = 1 - c:
    // m00 = t*x*x + c, m01 = t*x*y + s*z, m02 = t*x*z - s*y, and so on.
    void MakeRotationAboutAxis(float angle, float x, float y, float z);
    void MakeRotationAboutVector(float angle, const SgVector3& axis);

    // Exact comparison of all nine elements in order.
    bool operator==(const SgMatrix3x3& other) const;
    bool operator!=(const SgMatrix3x3& other) const { return !(*this == other); }

    SgMatrix3x3 operator+(const SgMatrix3x3& other) const;
    SgMatrix3x3 operator-(const SgMatrix3x3& other) const;
    // This * other.
    SgMatrix3x3 operator*(const SgMatrix3x3& other) const;
    // Every element times s.
    SgMatrix3x3 MultiplyScalar(float s) const;
    // Transpose(this) * other.
    SgMatrix3x3 TransposeTimes(const SgMatrix3x3& other) const;
    SgMatrix3x3 Transpose() const;
    // M * v.
    SgVector3 TransformVector(const SgVector3& v) const;
    SgVector3 operator*(const SgVector3& v) const { return TransformVector(v); }

    // The inverse from the adjugate. False when |determinant| <= 1e-6; `result` then holds the
    // adjugate. `result` may be this matrix.
    bool Invert(SgMatrix3x3& result) const;
    // The inverse, or the zero matrix when Invert fails.
    SgMatrix3x3 Inverse() const;

    // Gram-Schmidt on the columns in place. False when column 0, or what remains of column 1 or 2
    // after removing the earlier directions, is shorter than 1e-5; the columns handled before that
    // point stay changed.
    bool Orthonormalize();

    // Eigen-decomposition of a symmetric matrix (only its upper triangle is read): `values` in the
    // solver's order (not sorted) and the unit eigenvectors as the rows of `vectors`, forming a
    // right-handed frame (the last row is negated when their determinant would be negative). The
    // solver stops after 32 iterations on one value and hands out what it has.
    void SymmetricEigen(std::array<float, 3>& values, SgMatrix3x3& vectors) const;

    // "name = ((m00,m01,m02),(m10,m11,m12),(m20,m21,m22))" with each element in %g form.
    std::string ViewerString(std::string_view name) const;

    // Binary form: the nine elements row by row as 32-bit little-endian floats, one read or write
    // each; a short read gives false (missing elements 0). The SgStream forms fail the stream's
    // load instead.
    bool LoadBinary(SgByteStream& stream);
    bool SaveBinary(SgByteStream& stream) const;
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;
    bool LoadBinary(SgStream& stream);
    void SaveBinary(SgStream& stream) const;

    // m[row][column].
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

inline constexpr SgMatrix3x3 SgMatrix3x3::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr SgMatrix3x3 SgMatrix3x3::ZERO{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// The row vector v times M, which equals Transpose(M) * v.
SgVector3 SgVectorTimesMatrix(const SgVector3& v, const SgMatrix3x3& matrix);
