/*
 * Implements the 3x3 float matrix, stored row by row in m[row][column]. It covers diagonal and
 * rotation builders, sums and products, inversion through the adjugate, Gram-Schmidt on the
 * columns, an eigen-decomposition of symmetric matrices, a text form, and serialisation. The eigen
 * solver runs the anonymous helpers in order: one Householder reflection to tridiagonal form, then
 * implicit-shift QL sweeps that rotate the reflection's columns into eigenvectors. Both stream
 * kinds share one row-major field order.
 */
#include "engine/core/math/SgMatrix3x3.h"

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgFloatFields.h"
#include "engine/core/object/SgStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Determinants at or below this magnitude count as singular in Invert.
constexpr float INVERT_EPSILON = 1e-6f;
// A column shorter than this after projection makes Orthonormalize return false.
constexpr float ORTHONORMAL_EPSILON = 1e-5f;
// Below this magnitude of a[0][2], the matrix is treated as already tridiagonal.
constexpr float HOUSEHOLDER_EPSILON = 1e-8f;
// QL sweeps allowed per eigenvalue before SolveTridiagonalQL returns early.
constexpr int EIGEN_MAX_ITERATIONS = 32;

// One field order (row by row) for both the byte-stream and the scene-stream forms.
template <class Stream>
bool LoadFields(Stream& stream, SgMatrix3x3& matrix) {
    auto& m = matrix.m;
    return SgReadFloatFields(
        stream, {&m[0][0], &m[0][1], &m[0][2], &m[1][0], &m[1][1], &m[1][2], &m[2][0], &m[2][1], &m[2][2]});
}

template <class Stream>
bool SaveFields(Stream& stream, const SgMatrix3x3& matrix) {
    const auto& m = matrix.m;
    return SgWriteFloatFields(stream,
                              {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]});
}

// Cofactor expansion along the first row; SymmetricEigen uses its sign to detect a reflected
// eigenvector basis.
float Determinant(const float (&m)[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// One Householder reflection makes the symmetric matrix tridiagonal: diagonal d, off-diagonal e
// (e[i] couples d[i] and d[i + 1], e[2] = 0), and the reflection as the start of the transform z.
void ReduceToTridiagonal(const float (&a)[3][3], float (&d)[3], float (&e)[3], float (&z)[3][3]) {
    // Only the upper triangle is read, so the input is taken to be symmetric.
    const float m00 = a[0][0], m01 = a[0][1], m02 = a[0][2], m11 = a[1][1], m12 = a[1][2], m22 = a[2][2];
    // A rotation in the (1,2) plane by the unit vector (u, v) clears the (0,2) element. For
    // example, m01 = 3 and m02 = 4 give length 5, u = 0.6, v = 0.8, and a new (0,1) coupling of 5.
    if (std::fabs(m02) >= HOUSEHOLDER_EPSILON) {
        const float length = std::sqrt(m01 * m01 + m02 * m02);
        const float u = m01 / length;
        const float v = m02 / length;
        const float q = 2.0f * u * m12 + v * (m22 - m11);
        d[0] = m00;
        d[1] = m11 + v * q;
        d[2] = m22 - v * q;
        e[0] = length;
        e[1] = m12 - u * q;
        e[2] = 0.0f;
        // This reflection is symmetric and its own inverse, so its columns form the starting basis
        // that the QL rotations refine.
        const float reflection[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, u, v}, {0.0f, v, -u}};
        std::copy(&reflection[0][0], &reflection[0][0] + 9, &z[0][0]);
    } else {
        d[0] = m00;
        d[1] = m11;
        d[2] = m22;
        e[0] = m01;
        e[1] = m12;
        e[2] = 0.0f;
        const float identity[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        std::copy(&identity[0][0], &identity[0][0] + 9, &z[0][0]);
    }
}

// The first m >= l whose off-diagonal element is negligible next to its two diagonal neighbours
// (adding it leaves their float sum unchanged); 2 when there is none.
int FindSplit(const float (&d)[3], const float (&e)[3], int l) {
    int m = l;
    for (; m < 2; ++m) {
        const float sum = std::fabs(d[m]) + std::fabs(d[m + 1]);
        // A small e[m] leaves the float sum unchanged when it is below the sum's rounding step,
        // which gives a convergence test that scales with the diagonal.
        if (std::fabs(e[m]) + sum == sum) {
            break;
        }
    }
    return m;
}

// Implicit-shift QL on the tridiagonal (d, e); each plane rotation is accumulated into the columns
// of z. Gives up (leaving the partial result) after the iteration limit on one value.
void SolveTridiagonalQL(float (&d)[3], float (&e)[3], float (&z)[3][3]) {
    // Each l is swept until e[l] becomes negligible, at which point d[l] is an eigenvalue; only
    // then does the next l start.
    for (int l = 0; l < 3; ++l) {
        for (int iteration = 0;; ++iteration) {
            const int m = FindSplit(d, e, l);
            if (m == l) {
                break;
            }
            // Returning rather than breaking also leaves later values unswept, with d and z as
            // they stand.
            if (iteration == EIGEN_MAX_ITERATIONS) {
                return;
            }
            // Here e[l] is nonzero because FindSplit did not stop at l. The shift aims at the
            // eigenvalue of the leading 2x2 block nearer d[l], and the sign choice keeps g + r
            // from cancelling.
            float g = (d[l + 1] - d[l]) / (2.0f * e[l]);
            float r = std::sqrt(g * g + 1.0f);
            g = d[m] - d[l] + e[l] / (g + (g >= 0.0f ? r : -r));
            float s = 1.0f;
            float c = 1.0f;
            float p = 0.0f;
            int i = m - 1;
            // Chases the bulge from m - 1 back to l with plane rotations (s, c); p gathers the
            // diagonal change that is finally subtracted from d[l].
            for (; i >= l; --i) {
                float f = s * e[i];
                const float b = c * e[i];
                r = std::hypot(f, g);
                e[i + 1] = r;
                if (r == 0.0f) {
                    // Underflow: deflate and start this value again.
                    d[i + 1] -= p;
                    e[m] = 0.0f;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0f * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                // The same rotation is applied to columns i and i + 1 of z, so each column of z
                // tracks the eigenvector for the matching d entry.
                for (int k = 0; k < 3; ++k) {
                    f = z[k][i + 1];
                    z[k][i + 1] = s * z[k][i] + c * f;
                    z[k][i] = c * z[k][i] - s * f;
                }
            }
            // True only after the underflow break, since a completed loop leaves i at l - 1; the
            // sweep is dropped and the same l runs again.
            if (r == 0.0f && i >= l) {
                continue;
            }
            // Folds the accumulated shift into d[l], installs the new coupling, and keeps the
            // split at m.
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0f;
        }
    }
}

}  // namespace

void SgMatrix3x3::SetRow(int row, const SgVector3& v) {
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
}

void SgMatrix3x3::SetColumn(int column, const SgVector3& v) {
    m[0][column] = v.x;
    m[1][column] = v.y;
    m[2][column] = v.z;
}

void SgMatrix3x3::SetColumns(const SgVector3& c0, const SgVector3& c1, const SgVector3& c2) {
    SetColumn(0, c0);
    SetColumn(1, c1);
    SetColumn(2, c2);
}

// Braced matrix values here are listed row by row.
void SgMatrix3x3::MakeDiagonal(float a, float b, float c) { *this = {a, 0.0f, 0.0f, 0.0f, b, 0.0f, 0.0f, 0.0f, c}; }

// With TransformVector (matrix times column), a positive angle turns y toward -z. With
// SgVectorTimesMatrix (row times matrix), it turns y toward +z.
void SgMatrix3x3::MakeXRotation(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = {1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c};
}

void SgMatrix3x3::MakeYRotation(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
}

void SgMatrix3x3::MakeZRotation(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = {c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f};
}

// The s terms are placed so that SgVectorTimesMatrix turns counter-clockwise about the axis; an
// axis of (0,0,1) reproduces MakeZRotation. The result is a rotation only for a unit axis.
void SgMatrix3x3::MakeRotationAboutAxis(float angle, float x, float y, float z) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    *this = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y,  //
             t * x * y - s * z, t * y * y + c,     t * y * z + s * x,  //
             t * x * z + s * y, t * y * z - s * x, t * z * z + c};
}

void SgMatrix3x3::MakeRotationAboutVector(float angle, const SgVector3& axis) {
    MakeRotationAboutAxis(angle, axis.x, axis.y, axis.z);
}

// Exact comparison with no tolerance, so -0 equals 0 and any NaN makes the matrices unequal.
bool SgMatrix3x3::operator==(const SgMatrix3x3& other) const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (m[r][c] != other.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

SgMatrix3x3 SgMatrix3x3::operator+(const SgMatrix3x3& other) const {
    SgMatrix3x3 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.m[r][c] = m[r][c] + other.m[r][c];
        }
    }
    return result;
}

SgMatrix3x3 SgMatrix3x3::operator-(const SgMatrix3x3& other) const {
    SgMatrix3x3 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.m[r][c] = m[r][c] - other.m[r][c];
        }
    }
    return result;
}

// When the product is used through TransformVector, other is applied to the vector first.
SgMatrix3x3 SgMatrix3x3::operator*(const SgMatrix3x3& other) const {
    SgMatrix3x3 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c];
        }
    }
    return result;
}

SgMatrix3x3 SgMatrix3x3::MultiplyScalar(float s) const {
    SgMatrix3x3 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.m[r][c] = m[r][c] * s;
        }
    }
    return result;
}

// Equals Transpose() * other without building the transpose: row r of the result uses column r of
// this matrix.
SgMatrix3x3 SgMatrix3x3::TransposeTimes(const SgMatrix3x3& other) const {
    SgMatrix3x3 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.m[r][c] = m[0][r] * other.m[0][c] + m[1][r] * other.m[1][c] + m[2][r] * other.m[2][c];
        }
    }
    return result;
}

SgMatrix3x3 SgMatrix3x3::Transpose() const {
    return {m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]};
}

SgVector3 SgMatrix3x3::TransformVector(const SgVector3& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

bool SgMatrix3x3::Invert(SgMatrix3x3& result) const {
    SgMatrix3x3 adjugate(m[1][1] * m[2][2] - m[2][1] * m[1][2], m[2][1] * m[0][2] - m[2][2] * m[0][1],
                         m[1][2] * m[0][1] - m[1][1] * m[0][2],  //
                         m[1][2] * m[2][0] - m[2][2] * m[1][0], m[0][0] * m[2][2] - m[2][0] * m[0][2],
                         m[1][0] * m[0][2] - m[1][2] * m[0][0],  //
                         m[2][1] * m[1][0] - m[1][1] * m[2][0], m[2][0] * m[0][1] - m[2][1] * m[0][0],
                         m[1][1] * m[0][0] - m[1][0] * m[0][1]);
    // The first row of m dotted with the first column of the adjugate, which reuses the cofactors
    // just computed.
    const float determinant = m[0][0] * adjugate.m[0][0] + m[0][1] * adjugate.m[1][0] + m[0][2] * adjugate.m[2][0];
    // For example, diag(0.001, 0.001, 0.5) has determinant 5e-7 and fails here; result then holds
    // the unscaled adjugate.
    if (std::fabs(determinant) <= INVERT_EPSILON) {
        result = adjugate;
        return false;
    }
    result = adjugate.MultiplyScalar(1.0f / determinant);
    return true;
}

SgMatrix3x3 SgMatrix3x3::Inverse() const {
    SgMatrix3x3 result;
    // A singular matrix yields ZERO rather than the adjugate.
    return Invert(result) ? result : ZERO;
}

// Gram-Schmidt on columns 0, 1, 2 in that order. On a false return, the columns before the failing
// one have already been rewritten.
bool SgMatrix3x3::Orthonormalize() {
    SgVector3 c0 = GetColumn(0);
    const float length0 = SgVec3::Length(c0);
    if (length0 < ORTHONORMAL_EPSILON) {
        return false;
    }
    c0 *= 1.0f / length0;
    SetColumn(0, c0);

    SgVector3 c1 = GetColumn(1);
    c1 -= c0 * SgVec3::Dot(c0, c1);
    const float length1 = SgVec3::Length(c1);
    if (length1 < ORTHONORMAL_EPSILON) {
        return false;
    }
    c1 *= 1.0f / length1;
    SetColumn(1, c1);

    SgVector3 c2 = GetColumn(2);
    // Both projections use the already normalised c0 and c1, so c2 comes out orthogonal to both.
    c2 -= c0 * SgVec3::Dot(c0, c2) + c1 * SgVec3::Dot(c1, c2);
    const float length2 = SgVec3::Length(c2);
    if (length2 < ORTHONORMAL_EPSILON) {
        return false;
    }
    c2 *= 1.0f / length2;
    SetColumn(2, c2);
    return true;
}

void SgMatrix3x3::SymmetricEigen(std::array<float, 3>& values, SgMatrix3x3& vectors) const {
    float d[3];
    float e[3];
    float z[3][3];
    ReduceToTridiagonal(m, d, e, z);
    SolveTridiagonalQL(d, e, z);

    // The eigenvalues are left unsorted, in the order QL produces them. Row i of vectors, taken
    // from column i of z, belongs to values[i].
    values = {d[0], d[1], d[2]};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            vectors.m[r][c] = z[c][r];
        }
    }
    // Negating one eigenvector keeps it an eigenvector and turns a reflection into a rotation with
    // determinant +1.
    if (Determinant(vectors.m) < 0.0f) {
        vectors.SetRow(2, -vectors.GetRow(2));
    }
}

std::string SgMatrix3x3::ViewerString(std::string_view name) const {
    // %.*s prints exactly name.size() characters, so the view need not be null-terminated.
    const char* format = "%.*s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))";
    const int nameLength = static_cast<int>(name.size());
    const auto print = [&](char* out, std::size_t size) {
        return std::snprintf(out, size, format, nameLength, name.data(), m[0][0], m[0][1], m[0][2], m[1][0], m[1][1],
                             m[1][2], m[2][0], m[2][1], m[2][2]);
    };
    // The first call with a null buffer only measures. The second writes into the string sized to
    // that length, and + 1 leaves room for snprintf's terminator.
    std::string text(static_cast<std::size_t>(print(nullptr, 0)), '\0');
    print(text.data(), text.size() + 1);
    return text;
}

bool SgMatrix3x3::LoadBinary(SgByteStream& stream) { return LoadFields(stream, *this); }

bool SgMatrix3x3::SaveBinary(SgByteStream& stream) const { return SaveFields(stream, *this); }

bool SgMatrix3x3::LoadFromStream(SgStream& stream) { return LoadFields(stream, *this); }

// The SgStream save forms discard the write result of SaveFields.
void SgMatrix3x3::SaveToStream(SgStream& stream) const { SaveFields(stream, *this); }

bool SgMatrix3x3::LoadBinary(SgStream& stream) { return LoadFields(stream, *this); }

void SgMatrix3x3::SaveBinary(SgStream& stream) const { SaveFields(stream, *this); }

// Row vector times matrix, equal to TransformVector with the transpose. For example, v = (1, 0, 0)
// gives row 0 of the matrix.
SgVector3 SgVectorTimesMatrix(const SgVector3& v, const SgMatrix3x3& matrix) {
    const auto& m = matrix.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}
