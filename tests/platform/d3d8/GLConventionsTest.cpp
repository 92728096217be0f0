#include "platform/d3d8/gl/GLConventions.h"

#include <gtest/gtest.h>

#include <array>

namespace gl_conventions_test {

namespace {

using namespace platform::d3d8;
using namespace platform::d3d8::gl;

// GL's column-major matrix times a column vector.
std::array<float, 4> Apply(const GLMatrix& m, std::array<float, 4> v) {
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r] += m[c * 4 + r] * v[c];
        }
    }
    return out;
}

TEST(GLConventions, TheLayersDepthRangeZeroToOneBecomesGLsMinusOneToOne) {
    // Left-handed perspective, near 1, far 20.
    D3DMATRIX p;
    p.m[2][2] = 20.0f / 19.0f;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -20.0f / 19.0f;
    p.m[3][3] = 0.0f;
    const GLMatrix m = ConvertProjection(p);
    const auto nearPoint = Apply(m, {0.5f, 0.25f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(nearPoint[2] / nearPoint[3], -1.0f);
    EXPECT_FLOAT_EQ(nearPoint[0], 0.5f);  // x and y pass unchanged
    EXPECT_FLOAT_EQ(nearPoint[1], 0.25f);
    const auto farPoint = Apply(m, {0.0f, 0.0f, 20.0f, 1.0f});
    EXPECT_FLOAT_EQ(farPoint[2] / farPoint[3], 1.0f);
    // Midway in the layer's depth (z/w = 0.5) is GL's 0.
    const float z = 40.0f / 21.0f;  // (20/19)(z - 1) / z = 0.5
    const auto mid = Apply(m, {0.0f, 0.0f, z, 1.0f});
    EXPECT_NEAR(mid[2] / mid[3], 0.0f, 1e-5f);
}

TEST(GLConventions, ViewportsAreMeasuredFromTheTopInTheLayer) {
    EXPECT_EQ(ViewportY(0, 64, 64), 0);
    EXPECT_EQ(ViewportY(10, 20, 100), 70);
    EXPECT_EQ(ViewportY(0, 50, 100), 50);  // the top half of the target
}

TEST(GLConventions, CullingNamesTheWindingSeenOnScreen) {
    EXPECT_FALSE(CullFor(D3DCULL_NONE).enabled);
    EXPECT_TRUE(CullFor(D3DCULL_CCW).enabled);
    EXPECT_TRUE(CullFor(D3DCULL_CCW).frontIsClockwise);
    EXPECT_TRUE(CullFor(D3DCULL_CW).enabled);
    EXPECT_FALSE(CullFor(D3DCULL_CW).frontIsClockwise);
}

TEST(GLConventions, TextureMatricesOfTwoDimensionalCoordinates) {
    // The layer translates 2D coordinates through row 2; stray values in the fourth column must
    // not reach GL's q with a count of 2.
    D3DMATRIX t;
    t.m[0][0] = 2.0f;
    t.m[2][0] = 0.25f;
    t.m[2][1] = 0.5f;
    t.m[1][3] = 7.0f;
    t.m[2][3] = 3.0f;
    const GLMatrix m = ConvertTextureMatrix(t, D3DTTFF_COUNT2, false);
    const auto out = Apply(m, {0.5f, 0.25f, 0.0f, 1.0f});  // GL's (s, t, 0, 1)
    EXPECT_FLOAT_EQ(out[0], 1.25f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
}

TEST(GLConventions, ProjectedGeneratedCoordinatesDivideByTheThirdResult) {
    D3DMATRIX t;
    t.m[3][0] = 1.0f;  // translation of real four-component coordinates stays in row 3
    t.m[0][2] = 0.5f;
    const GLMatrix m = ConvertTextureMatrix(t, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, true);
    const auto out = Apply(m, {2.0f, 3.0f, 4.0f, 1.0f});
    // The layer: u = 2 + 1, v = 3, w = 0.5 * 2 + 4 = 5; lookup (u / w, v / w).
    EXPECT_FLOAT_EQ(out[0] / out[3], 3.0f / 5.0f);
    EXPECT_FLOAT_EQ(out[1] / out[3], 3.0f / 5.0f);
}

}  // namespace

}  // namespace gl_conventions_test
