/*
 * Checks a 3x3 float matrix whose constructor takes elements row by row and whose columns are set
 * and read down the rows. The tests cover products, transposes and the two vector products,
 * inversion with its failure threshold and the adjugate it leaves, and rotation makers against one
 * another. Orthonormalize is traced column by column, including the column left behind when it
 * fails, and SymmetricEigen is checked by rebuilding the input from its values and row
 * eigenvectors. The last tests cover the viewer text and the nine-float binary form over an
 * in-memory stream that records each read and write.
 */
#include "engine/core/math/SgMatrix3x3.h"

#include "engine/core/math/SgMath.h"
#include "engine/core/math/SgVec3.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/engine/core/object/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace sg_matrix3x3_test {

namespace {

using halvorn::test::LittleEndianWords;
using halvorn::test::MatrixNear;
using halvorn::test::MemoryByteStream;
using halvorn::test::VectorNear;

// The axis is normalized first because the makers use it as given, as the doubled-axis check below
// shows.
SgMatrix3x3 AxisRotation(float angle, SgVector3 axis) {
    SgVec3::Normalize(axis);
    SgMatrix3x3 m;
    m.MakeRotationAboutVector(angle, axis);
    return m;
}

// Triple product of the three rows, which equals the determinant.
float Determinant(const SgMatrix3x3& m) { return SgVec3::Dot(m.GetRow(0), SgVec3::Cross(m.GetRow(1), m.GetRow(2))); }

TEST(SgMatrix3x3Test, DefaultIsIdentityAndColumnsAreLaidOutDownward) {
    EXPECT_EQ(SgMatrix3x3(), SgMatrix3x3::IDENTITY);
    SgMatrix3x3 m;
    m.SetColumns({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    // Column 0 is (1, 2, 3), so row 0 of the row-major constructor reads 1, 4, 7.
    EXPECT_EQ(m, SgMatrix3x3(1, 4, 7, 2, 5, 8, 3, 6, 9));
    EXPECT_EQ(m.GetColumn(1), SgVector3(4, 5, 6));
    EXPECT_EQ(m.GetRow(1), SgVector3(2, 5, 8));
    m.MakeDiagonal(2, 3, 4);
    EXPECT_EQ(m, SgMatrix3x3(2, 0, 0, 0, 3, 0, 0, 0, 4));
    EXPECT_NE(m, SgMatrix3x3(2, 0, 0, 0, 3, 0, 0, 0, 4.5f));
}

TEST(SgMatrix3x3Test, ProductsTransposesAndVectorForms) {
    const SgMatrix3x3 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const SgMatrix3x3 b(0, 1, 0, -1, 0, 0, 0, 0, 2);
    // Row 0 of a is (1, 2, 3); against b's columns (0, -1, 0), (1, 0, 0) and (0, 0, 2) it gives
    // -2, 1 and 6.
    EXPECT_EQ(a * b, SgMatrix3x3(-2, 1, 6, -5, 4, 12, -8, 7, 20));
    EXPECT_EQ(a.TransposeTimes(b), a.Transpose() * b);
    EXPECT_EQ(a.Transpose(), SgMatrix3x3(1, 4, 7, 2, 5, 8, 3, 6, 10));
    EXPECT_EQ(a + b, SgMatrix3x3(1, 3, 3, 3, 5, 6, 7, 8, 12));
    EXPECT_EQ(a - b, SgMatrix3x3(1, 1, 3, 5, 5, 6, 7, 8, 8));
    EXPECT_EQ(a.MultiplyScalar(0.5f), SgMatrix3x3(0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 5));
    // a times the column (1, 0, -1) is each row's first element minus its third: 1 - 3, 4 - 6, 7 -
    // 10.
    EXPECT_EQ(a.TransformVector({1, 0, -1}), SgVector3(-2, -2, -3));
    // The row vector (1, 0, -1) times a is row 0 minus row 2: (1 - 7, 2 - 8, 3 - 10).
    EXPECT_EQ(SgVectorTimesMatrix({1, 0, -1}, a), SgVector3(-6, -6, -7));
}

TEST(SgMatrix3x3Test, InverseTimesMatrixIsIdentity) {
    const SgMatrix3x3 matrices[] = {
        {1, 2, 3, 0, 1, 4, 5, 6, 0},          {2, 1, 0, 1, 3, 1, 0, 1, 4},
        {0.01f, 0, 0, 0, 1, 0, 0, 0, 100},    AxisRotation(1.1f, {1, -2, 0.5f}).MultiplyScalar(3.0f),
        {-4, 0.5f, 2, 3, 3, 1, 0.25f, -1, 7},
    };
    for (const SgMatrix3x3& m : matrices) {
        SgMatrix3x3 inverse;
        ASSERT_TRUE(m.Invert(inverse));
        EXPECT_TRUE(MatrixNear(m * inverse, SgMatrix3x3::IDENTITY, 2e-6f));
        EXPECT_TRUE(MatrixNear(inverse * m, SgMatrix3x3::IDENTITY, 2e-6f));
        // Inverse must match Invert's output bit for bit, not just within tolerance.
        EXPECT_EQ(m.Inverse(), inverse);
    }
    // Determinant 1 with integer cofactors: exact.
    EXPECT_EQ(SgMatrix3x3(1, 2, 3, 0, 1, 4, 5, 6, 0).Inverse(), SgMatrix3x3(-24, 18, 5, 20, -15, -4, -5, 4, 1));

    SgMatrix3x3 inPlace(2, 0, 0, 0, 4, 0, 0, 0, 8);
    // Passing the matrix as its own output must still give the right inverse.
    ASSERT_TRUE(inPlace.Invert(inPlace));
    EXPECT_EQ(inPlace, SgMatrix3x3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f));
}

TEST(SgMatrix3x3Test, InvertFailsAtTheDeterminantThresholdAndHandsOutTheAdjugate) {
    struct Case {
        SgMatrix3x3 matrix;
        bool invertible;
    };
    // For these diagonal cases the determinant is m[0][0]: 1e-6 and -1e-6 fail while 1.1e-6
    // passes, so the size of the determinant is tested and 1e-6 itself counts as singular. The
    // last matrix has row 1 equal to twice row 0.
    const Case cases[] = {
        {{1e-6f, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {{-1e-6f, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {{1.1e-6f, 0, 0, 0, 1, 0, 0, 0, 1}, true},
        {{1, 2, 3, 2, 4, 6, 1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SgMatrix3x3 result;
        EXPECT_EQ(c.matrix.Invert(result), c.invertible) << c.matrix.m[0][0];
        if (!c.invertible) {
            // On failure Inverse gives the zero matrix rather than anything partial.
            EXPECT_EQ(c.matrix.Inverse(), SgMatrix3x3::ZERO);
        }
    }
    SgMatrix3x3 adjugate;
    EXPECT_FALSE(SgMatrix3x3(1e-6f, 0, 0, 0, 1, 0, 0, 0, 1).Invert(adjugate));
    // Even when it fails, Invert leaves the unscaled adjugate: the cofactors of diag(1e-6, 1, 1)
    // are 1, 1e-6 and 1e-6.
    EXPECT_EQ(adjugate, SgMatrix3x3(1, 0, 0, 0, 1e-6f, 0, 0, 0, 1e-6f));
}

TEST(SgMatrix3x3Test, RotationMakersLayOutTheirElementsAsGiven) {
    // A quarter turn about Z takes x to -y with these makers (rows (c, s, 0), (-s, c, 0), (0, 0, 1)).
    SgMatrix3x3 z;
    z.MakeZRotation(SgMath::HALF_PI);
    EXPECT_TRUE(MatrixNear(z, SgMatrix3x3(0, 1, 0, -1, 0, 0, 0, 0, 1), 1e-7f));
    EXPECT_TRUE(VectorNear(z * SgVector3(1, 0, 0), SgVector3(0, -1, 0), 1e-7f));
    SgMatrix3x3 x;
    x.MakeXRotation(SgMath::HALF_PI);
    EXPECT_TRUE(MatrixNear(x, SgMatrix3x3(1, 0, 0, 0, 0, 1, 0, -1, 0), 1e-7f));
    SgMatrix3x3 y;
    y.MakeYRotation(SgMath::HALF_PI);
    EXPECT_TRUE(MatrixNear(y, SgMatrix3x3(0, 0, -1, 0, 1, 0, 1, 0, 0), 1e-7f));

    // For three angles each single-axis maker must match the general makers, both the component
    // and the vector form, to within 1e-7.
    for (const float angle : {0.3f, -1.2f, 2.5f}) {
        SgMatrix3x3 single, axis;
        single.MakeXRotation(angle);
        axis.MakeRotationAboutAxis(angle, 1, 0, 0);
        EXPECT_TRUE(MatrixNear(axis, single, 1e-7f)) << angle;
        single.MakeYRotation(angle);
        axis.MakeRotationAboutVector(angle, {0, 1, 0});
        EXPECT_TRUE(MatrixNear(axis, single, 1e-7f)) << angle;
        single.MakeZRotation(angle);
        axis.MakeRotationAboutAxis(angle, 0, 0, 1);
        EXPECT_TRUE(MatrixNear(axis, single, 1e-7f)) << angle;
    }
    // The axis is used as given: a doubled axis is not a rotation.
    SgMatrix3x3 scaled;
    scaled.MakeRotationAboutAxis(SgMath::PI, 0, 0, 2);
    // With angle pi the cosine is -1, so m[2][2] = c + (1 - c) z squared = -1 + 2 * 4 = 7, not 1.
    EXPECT_NEAR(scaled.m[2][2], 2.0f * 4.0f - 1.0f, 1e-6f);
}

TEST(SgMatrix3x3Test, OrthonormalizeWorksColumnByColumn) {
    SgMatrix3x3 skewed;
    skewed.SetColumns({2, 0, 0}, {1, 3, 0}, {1, 1, 5});
    // Column 0 (2, 0, 0) scales to x, column 1 loses its x part and scales to y, and column 2
    // likewise becomes z.
    EXPECT_TRUE(skewed.Orthonormalize());
    EXPECT_TRUE(MatrixNear(skewed, SgMatrix3x3::IDENTITY, 1e-7f));

    SgMatrix3x3 noisy = AxisRotation(0.7f, {1, 1, 1}).MultiplyScalar(3.0f);
    noisy.m[0][1] += 0.05f;
    noisy.m[2][0] -= 0.03f;
    const SgVector3 firstDirection = noisy.GetColumn(0);
    EXPECT_TRUE(noisy.Orthonormalize());
    EXPECT_TRUE(MatrixNear(noisy.TransposeTimes(noisy), SgMatrix3x3::IDENTITY, 1e-6f));
    // A determinant of +1 shows the result is a rotation, not a reflection.
    EXPECT_NEAR(Determinant(noisy), 1.0f, 1e-6f);
    SgVector3 expectedFirst = firstDirection;
    SgVec3::Normalize(expectedFirst);
    EXPECT_TRUE(VectorNear(noisy.GetColumn(0), expectedFirst, 1e-6f)) << "column 0 keeps its direction";

    struct Failure {
        SgVector3 c0, c1, c2;
        SgVector3 column0After;
    };
    // column0After shows what is left after a failure: a too-short column 0 stays as it was, while
    // a later failure leaves column 0 already normalized, as (2, 0, 0) becoming (1, 0, 0) shows.
    const Failure failures[] = {
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}},          // column 0 too short
        {{2, 0, 0}, {4, 0, 0}, {0, 0, 1}, {1, 0, 0}},          // column 1 parallel to column 0
        {{0, 3, 0}, {1, 0, 0}, {2, 5, 0}, {0, 1, 0}},          // column 2 in their plane
        {{1e-6f, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1e-6f, 0, 0}},  // below 1e-5
    };
    for (const Failure& f : failures) {
        SgMatrix3x3 m;
        m.SetColumns(f.c0, f.c1, f.c2);
        EXPECT_FALSE(m.Orthonormalize());
        EXPECT_TRUE(VectorNear(m.GetColumn(0), f.column0After, 1e-7f));
    }
}

TEST(SgMatrix3x3Test, SymmetricEigenReconstructsTheMatrix) {
    const SgMatrix3x3 matrices[] = {
        {3, 0, 0, 0, 1, 0, 0, 0, 2},  // already diagonal
        {2, 1, 0, 1, 2, 0, 0, 0, 5},  // no reflection needed (m02 = 0)
        {4, 1, 2, 1, 3, 0, 2, 0, 1},  // reflection path
        {2, 1, 1, 1, 2, 1, 1, 1, 2},  // repeated eigenvalue
        {1, 1e-9f, 1e-9f, 1e-9f, 1, 0, 1e-9f, 0, 1},
        {-7, 3, 0.5f, 3, 10, -4, 0.5f, -4, 0.25f},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const SgMatrix3x3& a : matrices) {
        std::array<float, 3> values{};
        SgMatrix3x3 vectors;
        // The eigenvectors come back as rows of vectors, so vectors^T D vectors must rebuild a,
        // and a times each row must be that row scaled by its value.
        a.SymmetricEigen(values, vectors);

        EXPECT_TRUE(MatrixNear(vectors * vectors.Transpose(), SgMatrix3x3::IDENTITY, 2e-6f));
        // Eigenvectors are only defined up to sign, so the determinant check pins the frame to
        // right-handed.
        EXPECT_NEAR(Determinant(vectors), 1.0f, 2e-6f) << "a right-handed frame";
        SgMatrix3x3 diagonal;
        diagonal.MakeDiagonal(values[0], values[1], values[2]);
        EXPECT_TRUE(MatrixNear(vectors.TransposeTimes(diagonal * vectors), a, 1e-5f));
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(VectorNear(a * vectors.GetRow(i), vectors.GetRow(i) * values[i], 1e-5f)) << "row " << i;
        }
    }

    // A diagonal matrix needs no iteration: values in diagonal order, identity vectors.
    std::array<float, 3> values{};
    SgMatrix3x3 vectors;
    SgMatrix3x3(3, 0, 0, 0, 1, 0, 0, 0, 2).SymmetricEigen(values, vectors);
    // Values stay in diagonal order, not sorted.
    EXPECT_EQ(values, (std::array<float, 3>{3, 1, 2}));
    EXPECT_EQ(vectors, SgMatrix3x3::IDENTITY);
}

TEST(SgMatrix3x3Test, ViewerStringListsRowsInGeneralForm) {
    // The given name comes first, then the three rows in parentheses, with no spaces between
    // elements.
    EXPECT_EQ(SgMatrix3x3::IDENTITY.ViewerString("m_kRotate"), "m_kRotate = ((1,0,0),(0,1,0),(0,0,1))");
    SgMatrix3x3 wide;
    for (auto& row : wide.m) {
        for (float& v : row) {
            v = -1.17549435e-38f;
        }
    }
    // General form prints six significant digits, so this tiny negative value shows in exponent
    // notation.
    const std::string e = "-1.17549e-38";
    EXPECT_EQ(wide.ViewerString("m"),
              "m = ((" + e + "," + e + "," + e + "),(" + e + "," + e + "," + e + "),(" + e + "," + e + "," + e + "))");
}

TEST(SgMatrix3x3Test, BinaryFormIsNineFloatsRowByRow) {
    // 1 .. 9 as float bit patterns.
    const std::string bytes = LittleEndianWords(
        {0x3F800000, 0x40000000, 0x40400000, 0x40800000, 0x40A00000, 0x40C00000, 0x40E00000, 0x41000000, 0x41100000});
    MemoryByteStream in(bytes);
    SgMatrix3x3 m;
    // LoadBinary takes each float with its own 4-byte read, which the nine recorded read calls
    // show.
    EXPECT_TRUE(m.LoadBinary(in));
    EXPECT_EQ(m, SgMatrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(in.readCalls.size(), 9u);

    MemoryByteStream out;
    EXPECT_TRUE(m.SaveBinary(out));
    EXPECT_EQ(out.output, bytes);
    // SaveBinary likewise writes one 4-byte word per element, in the same row order it reads.
    EXPECT_EQ(out.writeCalls, std::vector<std::uint32_t>(9, 4));

    // 33 bytes hold eight whole floats and one byte of the ninth, so the last read fails.
    MemoryByteStream shortInput(bytes.substr(0, 33));
    EXPECT_FALSE(m.LoadBinary(shortInput));
    // The first eight elements keep the values just read, and the failed ninth is expected to end
    // as zero.
    EXPECT_EQ(m, SgMatrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 0));
}

}  // namespace

}  // namespace sg_matrix3x3_test
