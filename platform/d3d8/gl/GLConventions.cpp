#include "platform/d3d8/gl/GLConventions.h"

namespace platform::d3d8::gl {

namespace {

// Element (row, column) of the row-vector form stored in GL's column-major array: GL's column c
// holds the layer's row c.
float& At(GLMatrix& m, int row, int column) { return m[row * 4 + column]; }

}  // namespace

GLMatrix ConvertProjection(const D3DMATRIX& p) {
    GLMatrix m{};
    for (int r = 0; r < 4; ++r) {
        At(m, r, 0) = p.m[r][0];
        At(m, r, 1) = p.m[r][1];
        At(m, r, 2) = 2.0f * p.m[r][2] - p.m[r][3];
        At(m, r, 3) = p.m[r][3];
    }
    return m;
}

GLMatrix ConvertTextureMatrix(const D3DMATRIX& t, std::uint32_t flags, bool generated) {
    GLMatrix m{};
    for (int r = 0; r < 4; ++r) {
        // Read 2D coordinates come in as (u, v, 1, 0) in the layer and as (s, t, 0, 1) in GL, so
        // the layer's row 2 (the translation of 2D coordinates) becomes GL's row 3.
        const int source = generated ? r : (r == 2 ? 3 : r == 3 ? 2 : r);
        for (int c = 0; c < 4; ++c) {
            At(m, r, c) = t.m[source][c];
        }
        if (!generated && r == 2) {
            for (int c = 0; c < 4; ++c) {
                At(m, r, c) = 0.0f;
            }
        }
    }
    const std::uint32_t count = flags & 0xFF;
    const bool projected = (flags & 0x100) != 0;
    for (int r = 0; r < 4; ++r) {
        if (projected && count >= 2) {
            // The layer divides by the last counted result; GL divides by q.
            At(m, r, 3) = At(m, r, count - 1);
        } else {
            At(m, r, 3) = r == 3 ? 1.0f : 0.0f;
        }
    }
    return m;
}

std::int32_t ViewportY(std::uint32_t y, std::uint32_t height, std::uint32_t targetHeight) {
    return static_cast<std::int32_t>(targetHeight) - static_cast<std::int32_t>(y + height);
}

CullSetting CullFor(std::uint32_t cullMode) {
    switch (cullMode) {
        case D3DCULL_CW:
            return CullSetting{true, false};  // front is counter-clockwise
        case D3DCULL_CCW:
            return CullSetting{true, true};
        default:
            return CullSetting{false, true};
    }
}

}  // namespace platform::d3d8::gl
