/*
 * Draws a fixed mesh with plain fixed-function OpenGL, to compare against the device layer. Create
 * rejects empty or short input, makes a window and its context, and hands both to BareGLMeshImpl.
 * Its Setup uploads the texture and sets depth test, lighting and identity matrices once.
 * DrawFrame then only clears, points the client arrays at the caller's vertices and draws.
 */
#include "platform/d3d8/gl/GLBareMesh.h"

#include <GL/gl.h>

#include "platform/Window.h"
#include "platform/sdl/SdlApi.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::d3d8::gl {

namespace {

class BareGLMeshImpl final : public BareGLMesh {
public:
    BareGLMeshImpl(UniqueWindow window, SDL_GLContext context, std::span<const Vertex> vertices,
                   std::span<const std::uint16_t> indices)
        : window_(std::move(window)), context_(context), vertices_(vertices), indices_(indices) {}
    // The body runs before window_ is destroyed, so the texture and the context are deleted while
    // their window still exists.
    ~BareGLMeshImpl() override {
        glDeleteTextures(1, &texture_);
        SDL_GL_DeleteContext(context_);
    }

    void Setup(std::span<const std::uint32_t> texels, int side) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // On a little-endian machine each A8R8G8B8 texel lies in memory as B, G, R, A bytes, which
        // is what GL_BGRA with GL_UNSIGNED_BYTE reads.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const float direction[4] = {0.0f, 0.0f, -1.0f, 0.0f};
        // A w of 0 makes the light directional. The modelview is still the fresh context's
        // identity, so the direction is taken in eye space.
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    void DrawFrame() override {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The arrays interleave: 8 floats give a 32-byte stride, and each pointer starts at its
        // own member of vertex 0.
        const auto stride = static_cast<GLsizei>(sizeof(Vertex));
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, &vertices_[0].x);
        glNormalPointer(GL_FLOAT, stride, &vertices_[0].nx);
        glTexCoordPointer(2, GL_FLOAT, stride, &vertices_[0].u);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_SHORT, indices_.data());
        // Waiting here makes the frame's cost include GL's actual drawing, not just the submission
        // of commands.
        glFinish();
    }

private:
    UniqueWindow window_;
    SDL_GLContext context_;
    std::span<const Vertex> vertices_;
    std::span<const std::uint16_t> indices_;
    GLuint texture_ = 0;
};

}  // namespace

std::unique_ptr<BareGLMesh> BareGLMesh::Create(int width, int height, std::span<const Vertex> vertices,
                                               std::span<const std::uint16_t> indices,
                                               std::span<const std::uint32_t> texels, int textureSide) {
    // The size_t cast keeps side*side from overflowing int; a side of 64 needs at least 4096
    // texels.
    if (vertices.empty() || indices.empty() || textureSide <= 0 ||
        texels.size() < static_cast<std::size_t>(textureSide) * textureSide) {
        return nullptr;
    }
    UniqueWindow window = CreateWindow("", width, height, true);
    if (window == nullptr) {
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(GetSdlWindow(window.get()));
    if (context == nullptr) {
        return nullptr;
    }
    auto mesh = std::make_unique<BareGLMeshImpl>(std::move(window), context, vertices, indices);
    mesh->Setup(texels, textureSide);
    return mesh;
}

void FinishCurrentContext() { glFinish(); }

}  // namespace platform::d3d8::gl
