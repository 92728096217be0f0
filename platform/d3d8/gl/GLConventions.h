#pragma once
// How the device layer's conventions become OpenGL's, settled once here (each has a test):
// - Matrices: the layer's row-major, row-vector matrices are loaded into GL as they stand (the
//   same sixteen floats are GL's column-major, column-vector form of the same transform).
// - Depth range: the layer's clip-space z runs from 0 to w, GL's from -w to w; the projection is
//   followed by z' = 2z - w, so window depth equals the layer's z / w (glDepthRange keeps the
//   viewport's MinZ..MaxZ).
// - Viewport: the layer measures y from the top of the target, GL from the bottom.
// - Winding: culling names the winding seen on screen, which GL's window coordinates keep.
// - Provoking vertex: flat shading takes the first vertex's colour.
// - Local viewer: specular light uses the true eye vector (the layer's camera space is
//   left-handed; GL's infinite-viewer shortcut assumes the other hand).
// - Texture matrices: 2D coordinates are extended as (u, v, 1, 0) by the layer, (s, t, 0, 1) by
//   GL; a count of 2 forces q = 1, a projected count of 3 divides by the third result.
// - A disabled alpha operation on an active stage passes the current alpha through.
// - A stage without a texture reads opaque white for its texture argument.
// - Screen-space quads get no half-pixel offset: the renderer's screen projection puts pixel
//   centres at half-integers, which is where GL samples them too.

#include <array>
#include <cstdint>

#include "platform/d3d8/D3D8Types.h"

namespace platform::d3d8::gl {

using GLMatrix = std::array<float, 16>;

// The GL projection matrix (column-major floats) for a layer projection.
GLMatrix ConvertProjection(const D3DMATRIX& projection);

// The GL texture matrix for a stage's transform and TEXTURETRANSFORMFLAGS; `generated` when the
// stage generates its coordinates (camera-space position, normal or reflection: four real
// components) rather than reading 2D coordinates.
GLMatrix ConvertTextureMatrix(const D3DMATRIX& matrix, std::uint32_t flags, bool generated);

// glViewport's y for a viewport whose top is `y` pixels below the top of a target `targetHeight` high.
std::int32_t ViewportY(std::uint32_t y, std::uint32_t height, std::uint32_t targetHeight);

// The front face and whether to cull for a CULLMODE: culling removes the named winding.
struct CullSetting {
    bool enabled = false;
    bool frontIsClockwise = true;  // glFrontFace(GL_CW); back faces (counter-clockwise) are culled
};
CullSetting CullFor(std::uint32_t cullMode);

}  // namespace platform::d3d8::gl
