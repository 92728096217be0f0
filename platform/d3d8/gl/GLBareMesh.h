#pragma once
// A textured, lit triangle mesh drawn with plain OpenGL calls in a window of its own: the baseline
// against which the device layer's own cost is measured.

#include <cstdint>
#include <memory>
#include <span>

namespace platform::d3d8::gl {

class BareGLMesh {
public:
    // One vertex: position, normal, texture coordinates.
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };

    // A window of `width` x `height` pixels with the mesh, a square texture of `textureSide`
    // A8R8G8B8 texels, one white directional light along +z and a white material; null when no
    // context can be made. The spans must outlive the mesh.
    static std::unique_ptr<BareGLMesh> Create(int width, int height, std::span<const Vertex> vertices,
                                              std::span<const std::uint16_t> indices,
                                              std::span<const std::uint32_t> texels, int textureSide);
    virtual ~BareGLMesh() = default;

    // Clears, draws the mesh as a triangle list and waits until GL has finished.
    virtual void DrawFrame() = 0;
};

// Waits until the current context has finished drawing.
void FinishCurrentContext();

}  // namespace platform::d3d8::gl
