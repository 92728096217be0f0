/*
 * Implements the device core's hooks over an OpenGL context and its SDL window. Present parameters
 * decide the window mode and the back-buffer size. Resource requests are checked against the
 * context's limits. Surfaces are bound as targets through the render-target helper. Draws pass
 * through BindVertices, which checks the stream bounds and points GL's client arrays into the
 * vertex buffer's memory, then through the fixed-function helper's Apply, then glDrawArrays or
 * glDrawElements. Target changes, state changes, clears and copies to the back buffer invalidate
 * the helper's state so that the next Apply sends it again.
 */
#include "platform/d3d8/gl/GLDevice.h"

#include "platform/d3d8/gl/GLHeaders.h"

#include <algorithm>

#include "platform/d3d8/gl/GLFormats.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::d3d8::gl {

GLDevice::GLDevice(const GLInfo& info, const D3DCAPS8& caps, SDL_Window* window, SDL_GLContext context,
                   D3DPRESENT_PARAMETERS& parameters)
    : DeviceCore(caps),
      info_(info),
      window_(window),
      context_(context),
      windowMode_(window),
      fixedFunction_(info_, textures_) {
    // Flat shading takes its colour from the first vertex of each primitive, as the layer does,
    // rather than from GL's default last vertex.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    Start(parameters);
}

GLDevice::~GLDevice() {
    // The core is stopped and the textures are released while the context is still alive. The
    // context is then made non-current before it is deleted.
    Stop();
    textures_.Release();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
}

IDirect3DSurface8* GLDevice::NewBackBuffer(D3DPRESENT_PARAMETERS& parameters) {
    // A zero Windowed field asks for full screen. An unlimited refresh rate is passed to Enter as
    // 0.
    if (parameters.Windowed == 0) {
        const std::uint32_t rate = parameters.FullScreen_RefreshRateInHz;
        windowMode_.Enter(parameters.BackBufferWidth, parameters.BackBufferHeight,
                          rate == D3DPRESENT_RATE_UNLIMITED ? 0 : rate);
    } else if (windowMode_.IsFullScreen()) {
        windowMode_.Leave(parameters.BackBufferWidth, parameters.BackBufferHeight);
    }
    int width = 0;
    int height = 0;
    // The drawable size is read after any mode switch, so it reflects the mode the display
    // actually took. The max with 1 keeps a written-back size from being zero.
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (windowMode_.IsFullScreen()) {
        // The back buffer is what the display shows: the mode taken when the display lacks the size
        // asked for.
        parameters.BackBufferWidth = static_cast<std::uint32_t>(std::max(width, 1));
        parameters.BackBufferHeight = static_cast<std::uint32_t>(std::max(height, 1));
    } else if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
        // A zero size means the window's client area, written back as the layer does.
        parameters.BackBufferWidth = static_cast<std::uint32_t>(std::max(width, 1));
        parameters.BackBufferHeight = static_cast<std::uint32_t>(std::max(height, 1));
    } else if (static_cast<std::uint32_t>(width) != parameters.BackBufferWidth ||
               static_cast<std::uint32_t>(height) != parameters.BackBufferHeight) {
        // A windowed request with an explicit size that differs from the drawable resizes the
        // window, and the parameters keep the size that was asked for.
        platform::SetSdlWindowSize(window_, static_cast<int>(parameters.BackBufferWidth),
                                   static_cast<int>(parameters.BackBufferHeight));
    }
    // The new back buffer becomes the bound target straight away.
    targets_.BindBackBuffer(parameters.BackBufferHeight);
    return new BackBufferSurface(parameters.BackBufferWidth, parameters.BackBufferHeight, parameters.BackBufferFormat);
}

// --- Resource checks

HRESULT GLDevice::CheckIndexBuffer(std::uint32_t, std::uint32_t, D3DFORMAT format, D3DPOOL) {
    // Only 16-bit indices are accepted, which matches DrawIndexedPrimitive reading the index
    // buffer as uint16 values.
    return format == D3DFMT_INDEX16 ? D3D_OK : D3DERR_INVALIDCALL;
}

// The size limit applies to each side: with a maxTextureSize of 2048, a 4096×16 texture fails. A
// render-target texture also needs a format that can be rendered to and the default pool.
HRESULT GLDevice::CheckTexture(std::uint32_t width, std::uint32_t height, std::uint32_t usage, D3DFORMAT format,
                               D3DPOOL pool) {
    const bool fits = width <= info_.maxTextureSize && height <= info_.maxTextureSize &&
                      FindTextureFormat(format, info_.s3tc) != nullptr;
    const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
    return fits && (!target || (IsRenderTargetFormat(format) && pool == D3DPOOL_DEFAULT)) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT GLDevice::CheckCubeTexture(std::uint32_t edge, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool) {
    // Cube textures are bounded by the cube-map limit instead of the 2D one.
    const bool fits = edge <= info_.maxCubeMapSize && FindTextureFormat(format, info_.s3tc) != nullptr;
    const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
    return fits && (!target || (IsRenderTargetFormat(format) && pool == D3DPOOL_DEFAULT)) ? D3D_OK : D3DERR_INVALIDCALL;
}

// The format is not checked here, only the size.
HRESULT GLDevice::CheckImageSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT) {
    return width <= info_.maxTextureSize && height <= info_.maxTextureSize ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT GLDevice::CheckDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                           D3DMULTISAMPLE_TYPE multiSample) {
    // Depth surfaces need a depth format, and multisampling is refused.
    return width <= info_.maxTextureSize && height <= info_.maxTextureSize && IsDepthFormat(format) &&
                   multiSample == D3DMULTISAMPLE_NONE
               ? D3D_OK
               : D3DERR_INVALIDCALL;
}

// --- Targets and viewport

HRESULT GLDevice::BindTarget(IDirect3DSurface8& color, IDirect3DSurface8* depth) {
    // The back buffer and texture surfaces bind through different paths of the render-target
    // helper.
    if (&color == BackBuffer()) {
        // The back buffer draws with the device's own depth buffer or none.
        if (depth != nullptr && depth != DepthBuffer()) {
            return D3DERR_INVALIDCALL;
        }
        targets_.BindBackBuffer(color.GetHeight());
        return D3D_OK;
    }
    // Texture targets may take any depth surface. The device's own depth buffer is passed along so
    // the helper can tell it apart.
    return targets_.BindTexture(color, depth, DepthBuffer()) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Resets the viewport to the whole new target, pushes it to GL and invalidates the helper, whose
// front-face choice depends on whether the target is a texture.
void GLDevice::TargetChanged() {
    // A new target is drawn whole until the caller sets a viewport.
    const IDirect3DSurface8* target = RenderTarget();
    StoreViewport(D3DVIEWPORT8{0, 0, target->GetWidth(), target->GetHeight(), 0.0f, 1.0f});
    ViewportChanged();
    fixedFunction_.Invalidate();
}

void GLDevice::ViewportChanged() {
    const D3DVIEWPORT8& viewport = Viewport();
    // The y origin goes through the target helper's TargetY mapping, and so does the scissor
    // below. A viewport's MinZ and MaxZ map directly onto GL's depth range.
    glViewport(static_cast<GLint>(viewport.X), targets_.TargetY(viewport.Y, viewport.Height),
               static_cast<GLsizei>(viewport.Width), static_cast<GLsizei>(viewport.Height));
    glDepthRange(viewport.MinZ, viewport.MaxZ);
}

void GLDevice::ScissorTo(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    glScissor(static_cast<GLint>(x), targets_.TargetY(y, height), static_cast<GLsizei>(width),
              static_cast<GLsizei>(height));
}

// --- Frame

HRESULT GLDevice::Present(const RECT*, const RECT*, WindowHandle, const void*) {
    // The source and destination rectangles, the override window and the dirty region are ignored:
    // the whole window is swapped.
    SDL_GL_SwapWindow(window_);
    return D3D_OK;
}

HRESULT GLDevice::Clear(std::uint32_t count, const RECT* rects, std::uint32_t flags, std::uint32_t color, float z,
                        std::uint32_t stencil) {
    GLbitfield mask = 0;
    if ((flags & D3DCLEAR_TARGET) != 0) {
        float c[4];
        ColorFromArgb(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // GL clears honour the write masks, so each buffer being cleared has its mask opened
        // first.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_ZBUFFER) != 0) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_STENCIL) != 0) {
        glClearStencil(static_cast<GLint>(stencil));
        // All stencil bits are opened for the clear.
        glStencilMask(0xFFFFFFFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // A clear covers the viewport, or the given rectangles within the target.
    glEnable(GL_SCISSOR_TEST);
    // A null rectangle list or a zero count clears the current viewport.
    if (rects == nullptr || count == 0) {
        const D3DVIEWPORT8& viewport = Viewport();
        ScissorTo(viewport.X, viewport.Y, viewport.Width, viewport.Height);
        glClear(mask);
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            const RECT& r = rects[i];
            // Empty rectangles and rectangles starting at a negative edge are skipped. For
            // example, {left 10, top 5, right 10, bottom 20} has zero width and clears nothing.
            if (r.right > r.left && r.bottom > r.top && r.left >= 0 && r.top >= 0) {
                ScissorTo(r.left, r.top, r.right - r.left, r.bottom - r.top);
                glClear(mask);
            }
        }
    }
    // The scissor test is left off because ApplyRenderStates never sets it, so a draw would
    // otherwise stay clipped to the last clear rectangle.
    glDisable(GL_SCISSOR_TEST);
    fixedFunction_.Invalidate();  // the masks above may differ from the states
    return D3D_OK;
}

HRESULT GLDevice::CopyPieces(IDirect3DSurface8& source, std::span<const CopyPiece> pieces, IDirect3DSurface8& dest) {
    // A copy to the back buffer goes through the target helper, and the fixed-function state is
    // invalidated afterwards.
    if (&dest == BackBuffer()) {
        const HRESULT copied = targets_.CopyToBackBuffer(source, pieces, dest.GetHeight(), info_.textureUnits);
        fixedFunction_.Invalidate();
        return copied;
    }
    // For other destinations, the source's GL pixels are read into its memory first, and then the
    // bytes are copied on the CPU.
    if (&source == BackBuffer()) {
        static_cast<BackBufferSurface&>(source).ReadBack();
    } else {
        GLRenderTargets::ReadTextureTarget(source);
    }
    CopyBytes(source, pieces, dest);
    return D3D_OK;
}

// --- Draws

namespace {

// Any type not listed, including the triangle fan, draws as GL_TRIANGLE_FAN.
GLenum ModeOf(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLE_FAN;
    }
}

}  // namespace

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t start, std::uint32_t count) {
    std::uint32_t vertices = 0;
    // The arrays are based at vertex 0, so glDrawArrays's start indexes into them. Start 10 with 2
    // triangles of a list needs 6 vertices, so BindVertices checks that 16 vertices fit.
    if (!PrimitiveVertices(type, count, vertices) || !BindVertices(0, start + vertices)) {
        return D3DERR_INVALIDCALL;
    }
    fixedFunction_.Apply(*this, targets_.IntoTexture());
    glDrawArrays(ModeOf(type), static_cast<GLint>(start), static_cast<GLsizei>(vertices));
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::uint32_t, std::uint32_t, std::uint32_t startIndex,
                                       std::uint32_t count) {
    const IDirect3DIndexBuffer8* indexBuffer = Indices();
    std::uint32_t indexCount = 0;
    // The bound is computed in 64 bits so a large start cannot wrap. Start index 100 with 30
    // indices needs 260 bytes of index buffer.
    if (indexBuffer == nullptr || indexBuffer->GetFormat() != D3DFMT_INDEX16 ||
        !PrimitiveVertices(type, count, indexCount) ||
        (static_cast<std::uint64_t>(startIndex) + indexCount) * 2 > indexBuffer->GetSize()) {
        return D3DERR_INVALIDCALL;
    }
    const auto* indices = reinterpret_cast<const std::uint16_t*>(indexBuffer->Data()) + startIndex;
    std::uint16_t highest = 0;
    // Finds the highest index so that one bounds check covers every index the draw will read.
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        highest = std::max(highest, indices[i]);
    }
    // Every index must name a vertex inside the stream: the bytes are read by GL unchecked.
    if (!BindVertices(BaseVertex(), static_cast<std::uint32_t>(highest) + 1)) {
        return D3DERR_INVALIDCALL;
    }
    fixedFunction_.Apply(*this, targets_.IntoTexture());
    // The index pointer points into the index buffer's memory at the start index.
    glDrawElements(ModeOf(type), static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, indices);
    return D3D_OK;
}

bool GLDevice::BindVertices(std::uint32_t first, std::uint32_t needed) {
    const IDirect3DVertexBuffer8* stream = Stream();
    const std::uint32_t fvf = VertexFormat();
    const std::uint32_t strideBytes = StreamStride();
    const std::uint32_t position = fvf & D3DFVF_POSITION_MASK;
    // Pre-transformed XYZRHW positions and formats without a position are refused, as are formats
    // wider than the stream stride. The last test lets the final vertex be only the format's width
    // long. With a size of 100, a stride of 24 and a format of 20 bytes, the limit is 104: 4
    // vertices (96 bytes) pass and 5 (120 bytes) fail.
    if (stream == nullptr || strideBytes == 0 || position == 0 || position == D3DFVF_XYZRHW ||
        FvfStride(fvf) > strideBytes ||
        (static_cast<std::uint64_t>(first) + needed) * strideBytes > stream->GetSize() + strideBytes - FvfStride(fvf)) {
        return false;
    }
    const std::uint8_t* base = stream->Data() + static_cast<std::size_t>(first) * strideBytes;
    const auto stride = static_cast<GLsizei>(strideBytes);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The position is always read as three floats. Any blend weights that follow are skipped by
    // the offset below.
    glVertexPointer(3, GL_FLOAT, stride, base);
    std::size_t offset = FvfStride(position);  // position and blend weights
    if ((fvf & D3DFVF_NORMAL) != 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, base + offset);
        // The layout is fixed: normal 12 bytes, diffuse 4, specular 4, then 8 bytes per coordinate
        // set. XYZ with a normal, diffuse and one set puts these at offsets 12, 24 and 28.
        offset += 12;
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // Missing parts get constant defaults: a zero normal, white diffuse and black specular.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if ((fvf & D3DFVF_DIFFUSE) != 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        // GL_BGRA matches the byte order of a packed ARGB colour in memory.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + offset);
        offset += 4;
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if ((fvf & D3DFVF_SPECULAR) != 0) {
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + offset);
        offset += 4;
    } else {
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    }
    const std::uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (std::uint32_t unit = 0; unit < info_.textureUnits; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        // Only the low 16 bits name the coordinate set. The high bits select generation and are
        // handled by the fixed-function helper.
        const std::uint32_t set = StageStates()[unit][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        // A stage without a texture samples the 1x1 white texture, the same at any coordinate:
        // feeding it a coordinate array would only cost the rasteriser time.
        if (set < sets && Texture(unit) != nullptr) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Each set is read as two floats, which is why a set sits 8 bytes after the previous
            // one.
            glTexCoordPointer(2, GL_FLOAT, stride, base + offset + 8 * set);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    // Unit 0 is made the client-active unit again for any later client-array calls.
    glClientActiveTexture(GL_TEXTURE0);
    return true;
}

}  // namespace platform::d3d8::gl
