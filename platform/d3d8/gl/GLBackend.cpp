#include "platform/d3d8/gl/GLBackend.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/Window.h"
#include "platform/d3d8/D3D8Defaults.h"
#include "platform/d3d8/gl/GLConventions.h"
#include "platform/sdl/SdlUse.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::d3d8::gl {

namespace {

// What a context of this machine offers, read once through a hidden window.
struct GLInfo {
    std::string renderer;
    std::uint32_t textureUnits = 0;
    std::uint32_t maxTextureSize = 0;
    std::uint32_t maxLights = 0;
    bool s3tc = false;
};

// The hidden window and context the machine's GL is read through. It is kept until the device's
// own context exists: the driver keeps its screen (for a software rasteriser, its threads and
// generated code) while one of its contexts lives, so the device's context does not build it anew.
class GLProbe {
public:
    GLProbe() = default;
    GLProbe(UniqueWindow window, SDL_GLContext context) : window_(std::move(window)), context_(context) {}
    GLProbe(GLProbe&& other) noexcept
        : window_(std::move(other.window_)), context_(std::exchange(other.context_, nullptr)) {}
    GLProbe& operator=(GLProbe&& other) noexcept {
        if (this != &other) {
            Close();
            window_ = std::move(other.window_);
            context_ = std::exchange(other.context_, nullptr);
        }
        return *this;
    }
    ~GLProbe() { Close(); }

    void Close() {
        if (context_ != nullptr) {
            SDL_GL_DeleteContext(std::exchange(context_, nullptr));
        }
        window_.reset();
    }

private:
    UniqueWindow window_;
    SDL_GLContext context_ = nullptr;
};

bool ReadGLInfo(GLInfo& info, GLProbe& probe) {
    auto window = platform::CreateWindow("", 16, 16, true);
    if (window == nullptr) {
        return false;
    }
    SDL_Window* sdl = platform::GetSdlWindow(window.get());
    SDL_HideWindow(sdl);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (context == nullptr) {
        return false;
    }
    probe = GLProbe(std::move(window), context);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    info.renderer = renderer != nullptr ? renderer : "OpenGL";
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
    info.textureUnits = static_cast<std::uint32_t>(std::clamp(value, 0, 8));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    info.maxTextureSize = static_cast<std::uint32_t>(std::min(value, 4096));
    glGetIntegerv(GL_MAX_LIGHTS, &value);
    info.maxLights = static_cast<std::uint32_t>(std::min(value, 8));
    info.s3tc = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") == SDL_TRUE;
    return true;
}

bool IsTextureFormat(D3DFORMAT format, bool s3tc) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
            return true;
        case D3DFMT_DXT1:
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
            return s3tc;
        default:
            return false;
    }
}

// Formats of textures the device draws into (through a framebuffer object).
bool IsRenderTargetFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

bool IsDepthFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8;
}

bool IsDisplayFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5; }

// R8G8B8 is never offered: three-byte rows are what the renderer's capture cannot read safely.
bool IsBackBufferFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

GLenum CompareFunc(std::uint32_t func) { return func >= 1 && func <= 8 ? GL_NEVER + (func - 1) : GL_ALWAYS; }

GLenum BlendFactor(std::uint32_t blend) {
    switch (blend) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

GLenum StencilOp(std::uint32_t op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

void ColorFromArgb(std::uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

float FloatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The GL texture of a layer texture, made and refilled when the texture's bytes change; a texture
// the device draws into keeps its framebuffer object here too.
struct GLTextureData final : ResourceBackendData {
    GLuint name = 0;
    GLuint framebuffer = 0;
    std::uint32_t uploadedRevision = 0;
    ~GLTextureData() override {
        if (framebuffer != 0) {
            glDeleteFramebuffers(1, &framebuffer);
        }
        if (name != 0) {
            glDeleteTextures(1, &name);
        }
    }
};

// The renderbuffer behind a depth/stencil surface the caller made.
struct GLRenderbufferData final : ResourceBackendData {
    GLuint name = 0;
    ~GLRenderbufferData() override {
        if (name != 0) {
            glDeleteRenderbuffers(1, &name);
        }
    }
};

// The back buffer: its bytes are read from GL when it is locked.
class BackBufferSurface final : public IDirect3DSurface8 {
public:
    BackBufferSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format)
        : IDirect3DSurface8(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT) {}

    void ReadBack() {
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(GetPitch()) * GetHeight());
        // The back buffer is read even while a texture is the target.
        GLint bound = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, static_cast<GLsizei>(GetWidth()), static_cast<GLsizei>(GetHeight()), GL_BGRA,
                     GL_UNSIGNED_BYTE, rows.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
        // GL's rows run bottom-up, the layer's top-down.
        for (std::uint32_t y = 0; y < GetHeight(); ++y) {
            std::memcpy(Bits() + static_cast<std::size_t>(y) * GetPitch(),
                        rows.data() + static_cast<std::size_t>(GetHeight() - 1 - y) * GetPitch(), GetPitch());
        }
    }

protected:
    void BeforeLock() override { ReadBack(); }
};

class GLDevice final : public IDirect3DDevice8, public ResourceObserver {
public:
    GLDevice(const GLInfo& info, const D3DCAPS8& caps, SDL_Window* window, SDL_GLContext context,
             D3DPRESENT_PARAMETERS& parameters)
        : info_(info), caps_(caps), window_(window), context_(context) {
        MakeOwnSurfaces(parameters);
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        const std::uint32_t white = 0xFFFFFFFF;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        RestoreDefaults();
    }
    ~GLDevice() override {
        ReleaseBindings();
        ReleaseOwnSurfaces();
        for (Resource* resource : live_) {
            resource->SetObserver(nullptr);
            resource->SetBackendData(nullptr);
        }
        glDeleteTextures(1, &white_);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }

    void OnResourceDestroyed(Resource& resource) override { live_.erase(&resource); }

    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override {
        if (parameters == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        ReleaseBindings();
        for (Resource* resource : live_) {
            if (resource->GetPool() != D3DPOOL_DEFAULT) {
                continue;
            }
            std::uint32_t own = 0;
            if (resource == backBuffer_ || resource == depthBuffer_) {
                own = 1 + (resource == renderTarget_ ? 1 : 0) + (resource == depthTarget_ ? 1 : 0);
            }
            if (own == 0 || resource->RefCount() > own) {
                return D3DERR_INVALIDCALL;
            }
        }
        ReleaseOwnSurfaces();
        MakeOwnSurfaces(*parameters);
        RestoreDefaults();
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
        if (caps == nullptr)
            return D3DERR_INVALIDCALL;
        *caps = caps_;
        return D3D_OK;
    }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Present(const RECT*, const RECT*, WindowHandle, const void*) override {
        SDL_GL_SwapWindow(window_);
        return D3D_OK;
    }
    HRESULT Clear(std::uint32_t count, const RECT* rects, std::uint32_t flags, std::uint32_t color, float z,
                  std::uint32_t stencil) override {
        GLbitfield mask = 0;
        if ((flags & D3DCLEAR_TARGET) != 0) {
            float c[4];
            ColorFromArgb(color, c);
            glClearColor(c[0], c[1], c[2], c[3]);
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
            glStencilMask(0xFFFFFFFF);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        // A clear covers the viewport, or the given rectangles within the target.
        glEnable(GL_SCISSOR_TEST);
        if (rects == nullptr || count == 0) {
            ScissorTo(viewport_.X, viewport_.Y, viewport_.Width, viewport_.Height);
            glClear(mask);
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                const RECT& r = rects[i];
                if (r.right > r.left && r.bottom > r.top && r.left >= 0 && r.top >= 0) {
                    ScissorTo(r.left, r.top, r.right - r.left, r.bottom - r.top);
                    glClear(mask);
                }
            }
        }
        glDisable(GL_SCISSOR_TEST);
        stateApplied_ = false;  // the masks above may differ from the states
        return D3D_OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override {
        if (viewport == nullptr)
            return D3DERR_INVALIDCALL;
        viewport_ = *viewport;
        glViewport(static_cast<GLint>(viewport_.X), TargetY(viewport_.Y, viewport_.Height),
                   static_cast<GLsizei>(viewport_.Width), static_cast<GLsizei>(viewport_.Height));
        glDepthRange(viewport_.MinZ, viewport_.MaxZ);
        return D3D_OK;
    }
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override {
        if (viewport == nullptr)
            return D3DERR_INVALIDCALL;
        *viewport = viewport_;
        return D3D_OK;
    }

    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override { return HandOut(renderTarget_, surface); }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override {
        if (depthTarget_ == nullptr && surface != nullptr) {
            *surface = nullptr;
            return D3DERR_NOTFOUND;
        }
        return HandOut(depthTarget_, surface);
    }
    HRESULT SetRenderTarget(IDirect3DSurface8* color, IDirect3DSurface8* depth) override {
        IDirect3DSurface8* target = color != nullptr ? color : renderTarget_;
        if (target == backBuffer_) {
            if (depth != nullptr && depth != depthBuffer_) {
                return D3DERR_INVALIDCALL;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            intoTexture_ = false;
        } else if (!BindTextureTarget(*target, depth)) {
            return D3DERR_INVALIDCALL;
        }
        Swap(renderTarget_, target);
        Swap(depthTarget_, depth);
        hasDepth_ = depth != nullptr;
        targetHeight_ = target->GetHeight();
        // A new target is drawn whole until the caller sets a viewport.
        const D3DVIEWPORT8 whole{0, 0, target->GetWidth(), target->GetHeight(), 0.0f, 1.0f};
        SetViewport(&whole);
        stateApplied_ = false;
        return D3D_OK;
    }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        if (matrix == nullptr)
            return D3DERR_INVALIDCALL;
        if (state == D3DTS_VIEW)
            view_ = *matrix;
        else if (state == D3DTS_PROJECTION)
            projection_ = *matrix;
        else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages)
            textureMatrix_[state - D3DTS_TEXTURE0] = *matrix;
        else if (state == D3DTS_WORLD)
            world_ = *matrix;
        else if (state > D3DTS_WORLD && state < D3DTS_WORLDMATRIX(256))
            return D3D_OK;  // no vertex blending here
        else
            return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
        if (matrix == nullptr)
            return D3DERR_INVALIDCALL;
        if (state == D3DTS_VIEW)
            *matrix = view_;
        else if (state == D3DTS_PROJECTION)
            *matrix = projection_;
        else if (state == D3DTS_WORLD)
            *matrix = world_;
        else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages)
            *matrix = textureMatrix_[state - D3DTS_TEXTURE0];
        else
            return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override {
        if (state >= kRenderStateCount)
            return D3DERR_INVALIDCALL;
        renderStates_[state] = value;
        stateApplied_ = false;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) override {
        if (state >= kRenderStateCount || value == nullptr)
            return D3DERR_INVALIDCALL;
        *value = renderStates_[state];
        return D3D_OK;
    }
    HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t value) override {
        if (stage >= kMaxTextureStages || state >= kStageStateCount)
            return D3DERR_INVALIDCALL;
        stageStates_[stage][state] = value;
        return D3D_OK;
    }
    HRESULT GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t* value) override {
        if (stage >= kMaxTextureStages || state >= kStageStateCount || value == nullptr)
            return D3DERR_INVALIDCALL;
        *value = stageStates_[stage][state];
        return D3D_OK;
    }
    HRESULT SetTexture(std::uint32_t stage, IDirect3DBaseTexture8* texture) override {
        if (stage >= kMaxTextureStages)
            return D3DERR_INVALIDCALL;
        if (texture != nullptr && texture->GetType() != D3DRTYPE_TEXTURE)
            return D3DERR_INVALIDCALL;
        Swap(textures_[stage], texture);
        return D3D_OK;
    }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override {
        if (material == nullptr)
            return D3DERR_INVALIDCALL;
        material_ = *material;
        return D3D_OK;
    }
    HRESULT SetLight(std::uint32_t index, const D3DLIGHT8* light) override {
        if (light == nullptr)
            return D3DERR_INVALIDCALL;
        lights_[index].light = *light;
        return D3D_OK;
    }
    HRESULT LightEnable(std::uint32_t index, std::int32_t enable) override {
        lights_[index].enabled = enable != 0;  // a light never set is the default directional light
        return D3D_OK;
    }
    HRESULT SetVertexShader(std::uint32_t handle) override {
        fvf_ = handle;
        return D3D_OK;
    }
    HRESULT SetPixelShader(std::uint32_t handle) override { return handle == 0 ? D3D_OK : D3DERR_INVALIDCALL; }

    HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer8* buffer, std::uint32_t stride) override {
        if (stream != 0)
            return D3DERR_INVALIDCALL;
        Swap(stream_, buffer);
        stride_ = stride;
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, std::uint32_t baseVertex) override {
        Swap(indices_, buffer);
        baseVertex_ = baseVertex;
        return D3D_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t start, std::uint32_t count) override {
        GLenum mode = 0;
        std::uint32_t vertices = 0;
        if (!Primitive(type, count, mode, vertices) || !BindVertices(0, start + vertices)) {
            return D3DERR_INVALIDCALL;
        }
        ApplyState();
        glDrawArrays(mode, static_cast<GLint>(start), static_cast<GLsizei>(vertices));
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::uint32_t minIndex, std::uint32_t vertexCount,
                                 std::uint32_t startIndex, std::uint32_t count) override {
        GLenum mode = 0;
        std::uint32_t indexCount = 0;
        if (indices_ == nullptr || indices_->GetFormat() != D3DFMT_INDEX16 ||
            !Primitive(type, count, mode, indexCount) ||
            (static_cast<std::uint64_t>(startIndex) + indexCount) * 2 > indices_->GetSize()) {
            return D3DERR_INVALIDCALL;
        }
        const auto* indices = reinterpret_cast<const std::uint16_t*>(indices_->Data()) + startIndex;
        std::uint16_t highest = 0;
        for (std::uint32_t i = 0; i < indexCount; ++i) {
            highest = std::max(highest, indices[i]);
        }
        // Every index must name a vertex inside the stream: the bytes are read by GL unchecked.
        if (!BindVertices(baseVertex_, static_cast<std::uint32_t>(highest) + 1)) {
            return D3DERR_INVALIDCALL;
        }
        ApplyState();
        glDrawElements(mode, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, indices);
        return D3D_OK;
    }

    HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override {
        if (buffer == nullptr || length == 0)
            return D3DERR_INVALIDCALL;
        *buffer = Track(new IDirect3DVertexBuffer8(length, usage, fvf, pool));
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override {
        if (buffer == nullptr || length == 0 || format != D3DFMT_INDEX16)
            return D3DERR_INVALIDCALL;
        *buffer = Track(new IDirect3DIndexBuffer8(length, usage, format, pool));
        return D3D_OK;
    }
    HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override {
        if (texture == nullptr || width == 0 || height == 0 || width > info_.maxTextureSize ||
            height > info_.maxTextureSize || !IsTextureFormat(format, info_.s3tc) ||
            ((usage & D3DUSAGE_RENDERTARGET) != 0 && (!IsRenderTargetFormat(format) || pool != D3DPOOL_DEFAULT))) {
            return D3DERR_INVALIDCALL;
        }
        *texture = Track(new IDirect3DTexture8(width, height, levels, usage, format, pool));
        return D3D_OK;
    }
    HRESULT CreateCubeTexture(std::uint32_t, std::uint32_t, std::uint32_t, D3DFORMAT, D3DPOOL,
                              IDirect3DCubeTexture8**) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateImageSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                               IDirect3DSurface8** surface) override {
        if (surface == nullptr || width == 0 || height == 0 || FormatPitch(format, width) == 0 ||
            width > info_.maxTextureSize || height > info_.maxTextureSize) {
            return D3DERR_INVALIDCALL;
        }
        *surface = Track(new IDirect3DSurface8(width, height, format, 0, D3DPOOL_SYSTEMMEM));
        return D3D_OK;
    }
    HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) override {
        if (surface == nullptr || width == 0 || height == 0 || width > info_.maxTextureSize ||
            height > info_.maxTextureSize || !IsDepthFormat(format) || multiSample != D3DMULTISAMPLE_NONE) {
            return D3DERR_INVALIDCALL;
        }
        *surface = Track(new IDirect3DSurface8(width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT));
        return D3D_OK;
    }
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, std::uint32_t count, IDirect3DSurface8* dest,
                      const POINT* points) override {
        if (source == nullptr || dest == nullptr || source->GetFormat() != dest->GetFormat() ||
            FormatBytesPerPixel(source->GetFormat()) == 0) {
            return D3DERR_INVALIDCALL;
        }
        if (dest == backBuffer_) {
            return CopyToBackBuffer(*source, rects, count, points);
        }
        if (source == backBuffer_) {
            backBuffer_->ReadBack();
        } else {
            ReadTextureTarget(*source);
        }
        const std::uint32_t bpp = FormatBytesPerPixel(source->GetFormat());
        const RECT whole{0, 0, static_cast<std::int32_t>(source->GetWidth()),
                         static_cast<std::int32_t>(source->GetHeight())};
        const std::uint32_t n = rects == nullptr ? 1 : count;
        for (std::uint32_t i = 0; i < n; ++i) {
            const RECT r = rects == nullptr ? whole : rects[i];
            const POINT p = points == nullptr ? POINT{r.left, r.top} : points[i];
            const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left;
            const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top;
            if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || p.x < 0 || p.y < 0 || r.right > whole.right ||
                r.bottom > whole.bottom || p.x + w > static_cast<std::int64_t>(dest->GetWidth()) ||
                p.y + h > static_cast<std::int64_t>(dest->GetHeight())) {
                return D3DERR_INVALIDCALL;
            }
            for (std::int64_t y = 0; y < h; ++y) {
                std::memcpy(dest->Bits() + (p.y + y) * dest->GetPitch() + p.x * bpp,
                            source->Bits() + (r.top + y) * source->GetPitch() + r.left * bpp,
                            static_cast<std::size_t>(w * bpp));
            }
        }
        return D3D_OK;
    }

private:
    // Draws rectangles of a memory surface into the GL back buffer, row for row and unblended; the
    // layer's top-left origin becomes GL's bottom-left by drawing the rows downwards.
    HRESULT CopyToBackBuffer(const IDirect3DSurface8& source, const RECT* rects, std::uint32_t count,
                             const POINT* points) {
        const D3DFORMAT format = source.GetFormat();
        if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8) {
            return D3DERR_INVALIDCALL;
        }
        const RECT whole{0, 0, static_cast<std::int32_t>(source.GetWidth()),
                         static_cast<std::int32_t>(source.GetHeight())};
        const std::uint32_t n = rects == nullptr ? 1 : count;
        const auto targetWidth = static_cast<std::int64_t>(backBuffer_->GetWidth());
        const auto targetHeight = static_cast<std::int64_t>(backBuffer_->GetHeight());
        for (std::uint32_t i = 0; i < n; ++i) {
            const RECT r = rects == nullptr ? whole : rects[i];
            const POINT p = points == nullptr ? POINT{r.left, r.top} : points[i];
            const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left;
            const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top;
            if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || p.x < 0 || p.y < 0 || r.right > whole.right ||
                r.bottom > whole.bottom || p.x + w > targetWidth || p.y + h > targetHeight) {
                return D3DERR_INVALIDCALL;
            }
        }
        // The back buffer takes the copy whatever the current target.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        for (std::uint32_t unit = 0; unit < info_.textureUnits; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glDisable(GL_TEXTURE_2D);
        }
        glActiveTexture(GL_TEXTURE0);
        for (GLenum capability : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_FOG, GL_LIGHTING, GL_STENCIL_TEST,
                                  GL_SCISSOR_TEST, GL_DITHER}) {
            glDisable(capability);
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPixelZoom(1.0f, -1.0f);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(source.GetPitch() / 4));
        for (std::uint32_t i = 0; i < n; ++i) {
            const RECT r = rects == nullptr ? whole : rects[i];
            const POINT p = points == nullptr ? POINT{r.left, r.top} : points[i];
            glWindowPos2i(p.x, static_cast<GLint>(targetHeight - p.y));
            glDrawPixels(r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_BYTE,
                         source.Bits() + static_cast<std::size_t>(r.top) * source.GetPitch() + r.left * 4);
        }
        glPopClientAttrib();
        glPopAttrib();
        if (intoTexture_) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, CurrentFramebuffer());
        }
        stateApplied_ = false;
        return D3D_OK;
    }

    struct LightRecord {
        D3DLIGHT8 light = DefaultLight();
        bool enabled = false;
        static D3DLIGHT8 DefaultLight() {
            D3DLIGHT8 l;
            l.Type = D3DLIGHT_DIRECTIONAL;
            l.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
            l.Direction = D3DVECTOR{0, 0, 1};
            return l;
        }
    };

    template <class T>
    T* Track(T* resource) {
        resource->SetObserver(this);
        live_.insert(resource);
        return resource;
    }
    template <class T>
    static HRESULT HandOut(T* held, T** out) {
        if (out == nullptr)
            return D3DERR_INVALIDCALL;
        if (held == nullptr) {
            *out = nullptr;
            return E_FAIL;
        }
        held->AddRef();
        *out = held;
        return D3D_OK;
    }
    template <class T, class U>
    static void Swap(T*& slot, U* value) {
        if (value != nullptr)
            value->AddRef();
        if (slot != nullptr)
            slot->Release();
        slot = value;
    }

    void MakeOwnSurfaces(D3DPRESENT_PARAMETERS& parameters) {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
            // A zero size means the window's client area, written back as the layer does.
            parameters.BackBufferWidth = static_cast<std::uint32_t>(std::max(width, 1));
            parameters.BackBufferHeight = static_cast<std::uint32_t>(std::max(height, 1));
        } else if (static_cast<std::uint32_t>(width) != parameters.BackBufferWidth ||
                   static_cast<std::uint32_t>(height) != parameters.BackBufferHeight) {
            SDL_SetWindowSize(window_, static_cast<int>(parameters.BackBufferWidth),
                              static_cast<int>(parameters.BackBufferHeight));
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        intoTexture_ = false;
        targetHeight_ = parameters.BackBufferHeight;
        backBuffer_ = Track(new BackBufferSurface(parameters.BackBufferWidth, parameters.BackBufferHeight,
                                                  parameters.BackBufferFormat));
        Swap(renderTarget_, static_cast<IDirect3DSurface8*>(backBuffer_));
        if (parameters.EnableAutoDepthStencil != 0) {
            depthBuffer_ =
                Track(new IDirect3DSurface8(parameters.BackBufferWidth, parameters.BackBufferHeight,
                                            parameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT));
            Swap(depthTarget_, depthBuffer_);
        }
        hasDepth_ = parameters.EnableAutoDepthStencil != 0;
    }
    void ReleaseOwnSurfaces() {
        Swap(renderTarget_, static_cast<IDirect3DSurface8*>(nullptr));
        Swap(depthTarget_, static_cast<IDirect3DSurface8*>(nullptr));
        if (backBuffer_ != nullptr) {
            backBuffer_->Release();
            backBuffer_ = nullptr;
        }
        if (depthBuffer_ != nullptr) {
            depthBuffer_->Release();
            depthBuffer_ = nullptr;
        }
    }
    void ReleaseBindings() {
        for (auto& texture : textures_)
            Swap(texture, static_cast<IDirect3DBaseTexture8*>(nullptr));
        Swap(stream_, static_cast<IDirect3DVertexBuffer8*>(nullptr));
        Swap(indices_, static_cast<IDirect3DIndexBuffer8*>(nullptr));
    }
    void RestoreDefaults() {
        renderStates_ = DefaultRenderStates();
        if (!hasDepth_)
            renderStates_[D3DRS_ZENABLE] = D3DZB_FALSE;
        stageStates_ = DefaultStageStates();
        world_ = view_ = projection_ = D3DMATRIX{};
        textureMatrix_.fill(D3DMATRIX{});
        lights_.clear();
        material_ = D3DMATERIAL8{};
        fvf_ = 0;
        const D3DVIEWPORT8 whole{0, 0, backBuffer_->GetWidth(), backBuffer_->GetHeight(), 0.0f, 1.0f};
        SetViewport(&whole);
        stateApplied_ = false;
    }

    // glViewport's or glScissor's y: from the bottom of the back buffer, or (drawing into a
    // texture, whose picture is stored flipped) as the layer counts it.
    std::int32_t TargetY(std::uint32_t y, std::uint32_t height) const {
        return intoTexture_ ? static_cast<std::int32_t>(y) : ViewportY(y, height, targetHeight_);
    }

    static void AllocateTargetStorage(IDirect3DTexture8& texture) {
        glTexImage2D(GL_TEXTURE_2D, 0, texture.GetFormat() == D3DFMT_A8R8G8B8 ? GL_RGBA8 : GL_RGB8,
                     static_cast<GLsizei>(texture.Level(0)->GetWidth()),
                     static_cast<GLsizei>(texture.Level(0)->GetHeight()), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }

    // Fetches what was drawn into a render-target texture's level into the surface's bytes. Rows
    // come out top row first: the picture is stored flipped.
    static void ReadTextureTarget(IDirect3DSurface8& surface) {
        auto* texture = surface.GetContainer();
        auto* data = texture != nullptr ? static_cast<GLTextureData*>(texture->GetBackendData()) : nullptr;
        if (data == nullptr || data->framebuffer == 0 || (texture->GetUsage() & D3DUSAGE_RENDERTARGET) == 0) {
            return;
        }
        GLint bound = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, data->framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(surface.GetPitch() / 4));
        glReadPixels(0, 0, static_cast<GLsizei>(surface.GetWidth()), static_cast<GLsizei>(surface.GetHeight()), GL_BGRA,
                     GL_UNSIGNED_BYTE, surface.Bits());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
    }

    GLuint CurrentFramebuffer() const {
        auto* texture = renderTarget_ != nullptr ? renderTarget_->GetContainer() : nullptr;
        auto* data = texture != nullptr ? static_cast<GLTextureData*>(texture->GetBackendData()) : nullptr;
        return data != nullptr ? data->framebuffer : 0;
    }

    // Binds the framebuffer object of a render-target texture's level 0 with `depth` (a surface
    // the caller made, or none); false when the surface cannot be drawn into.
    bool BindTextureTarget(IDirect3DSurface8& color, IDirect3DSurface8* depth) {
        auto* texture = dynamic_cast<IDirect3DTexture8*>(color.GetContainer());
        if (texture == nullptr || texture->Level(0) != &color || (texture->GetUsage() & D3DUSAGE_RENDERTARGET) == 0 ||
            (depth != nullptr && ((depth->GetUsage() & D3DUSAGE_DEPTHSTENCIL) == 0 || depth == depthBuffer_ ||
                                  depth->GetWidth() < color.GetWidth() || depth->GetHeight() < color.GetHeight()))) {
            return false;
        }
        auto* data = static_cast<GLTextureData*>(texture->GetBackendData());
        if (data == nullptr) {
            auto made = std::make_unique<GLTextureData>();
            glGenTextures(1, &made->name);
            data = made.get();
            texture->SetBackendData(std::move(made));
        }
        if (data->uploadedRevision == 0) {
            glBindTexture(GL_TEXTURE_2D, data->name);
            AllocateTargetStorage(*texture);
            data->uploadedRevision = texture->GetRevision();
        }
        if (data->framebuffer == 0) {
            glGenFramebuffers(1, &data->framebuffer);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, data->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, data->name, 0);
        GLuint renderbuffer = 0;
        bool stencil = false;
        if (depth != nullptr) {
            auto* depthData = static_cast<GLRenderbufferData*>(depth->GetBackendData());
            stencil = depth->GetFormat() == D3DFMT_D24S8;
            if (depthData == nullptr) {
                auto made = std::make_unique<GLRenderbufferData>();
                glGenRenderbuffers(1, &made->name);
                glBindRenderbuffer(GL_RENDERBUFFER, made->name);
                glRenderbufferStorage(GL_RENDERBUFFER,
                                      stencil                            ? GL_DEPTH24_STENCIL8
                                      : depth->GetFormat() == D3DFMT_D16 ? GL_DEPTH_COMPONENT16
                                                                         : GL_DEPTH_COMPONENT24,
                                      static_cast<GLsizei>(depth->GetWidth()),
                                      static_cast<GLsizei>(depth->GetHeight()));
                depthData = made.get();
                depth->SetBackendData(std::move(made));
            }
            renderbuffer = depthData->name;
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? renderbuffer : 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, intoTexture_ ? CurrentFramebuffer() : 0);
            return false;
        }
        intoTexture_ = true;
        return true;
    }

    void ScissorTo(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
        glScissor(static_cast<GLint>(x), TargetY(y, height), static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    }

    static bool Primitive(D3DPRIMITIVETYPE type, std::uint32_t count, GLenum& mode, std::uint32_t& vertices) {
        if (count == 0)
            return false;
        switch (type) {
            case D3DPT_POINTLIST:
                mode = GL_POINTS;
                vertices = count;
                return true;
            case D3DPT_LINELIST:
                mode = GL_LINES;
                vertices = count * 2;
                return true;
            case D3DPT_LINESTRIP:
                mode = GL_LINE_STRIP;
                vertices = count + 1;
                return true;
            case D3DPT_TRIANGLELIST:
                mode = GL_TRIANGLES;
                vertices = count * 3;
                return true;
            case D3DPT_TRIANGLESTRIP:
                mode = GL_TRIANGLE_STRIP;
                vertices = count + 2;
                return true;
            case D3DPT_TRIANGLEFAN:
                mode = GL_TRIANGLE_FAN;
                vertices = count + 2;
                return true;
            default:
                return false;
        }
    }

    // Points GL's client arrays at the stream's vertices from `first`, checking that `needed`
    // vertices from there lie inside the buffer.
    bool BindVertices(std::uint32_t first, std::uint32_t needed) {
        const std::uint32_t position = fvf_ & D3DFVF_POSITION_MASK;
        if (stream_ == nullptr || stride_ == 0 || position == 0 || position == D3DFVF_XYZRHW ||
            FvfStride(fvf_) > stride_ ||
            (static_cast<std::uint64_t>(first) + needed) * stride_ > stream_->GetSize() + stride_ - FvfStride(fvf_)) {
            return false;
        }
        const std::uint8_t* base = stream_->Data() + static_cast<std::size_t>(first) * stride_;
        const auto stride = static_cast<GLsizei>(stride_);
        std::size_t offset = 0;
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, base);
        offset = FvfStride(position);  // position and blend weights
        if ((fvf_ & D3DFVF_NORMAL) != 0) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, stride, base + offset);
            offset += 12;
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
            glNormal3f(0.0f, 0.0f, 0.0f);
        }
        if ((fvf_ & D3DFVF_DIFFUSE) != 0) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + offset);
            offset += 4;
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        if ((fvf_ & D3DFVF_SPECULAR) != 0) {
            glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
            glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + offset);
            offset += 4;
        } else {
            glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
            glSecondaryColor3f(0.0f, 0.0f, 0.0f);
        }
        const std::uint32_t sets = (fvf_ & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
        for (std::uint32_t unit = 0; unit < info_.textureUnits; ++unit) {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            const std::uint32_t set = stageStates_[unit][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
            // A stage without a texture samples the 1x1 white texture, the same at any coordinate:
            // feeding it a coordinate array would only cost the rasteriser time.
            if (set < sets && textures_[unit] != nullptr) {
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(2, GL_FLOAT, stride, base + offset + 8 * set);
            } else {
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
        }
        glClientActiveTexture(GL_TEXTURE0);
        return true;
    }

    void ApplyState() {
        ApplyTransformsAndLights();
        ApplyStages();
        if (stateApplied_) {
            return;
        }
        stateApplied_ = true;
        const auto& rs = renderStates_;
        Enable(GL_DEPTH_TEST, hasDepth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE);
        glDepthMask(rs[D3DRS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
        glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                         : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                                 : GL_FILL);
        glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        const CullSetting cull = CullFor(rs[D3DRS_CULLMODE]);
        Enable(GL_CULL_FACE, cull.enabled);
        // Flipped pictures turn the winding seen on screen round.
        glFrontFace(cull.frontIsClockwise != intoTexture_ ? GL_CW : GL_CCW);
        glCullFace(GL_BACK);
        Enable(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0);
        glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
        Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        Enable(GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);
        const std::uint32_t write = rs[D3DRS_COLORWRITEENABLE];
        glColorMask((write & 1) != 0, (write & 2) != 0, (write & 4) != 0, (write & 8) != 0);
        // Fog: linear pixel or vertex fog by eye distance; GL draws both the same way.
        const bool fog = rs[D3DRS_FOGENABLE] != 0 &&
                         (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE || rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE);
        Enable(GL_FOG, fog);
        if (fog) {
            const std::uint32_t mode =
                rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
            glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
            glFogf(GL_FOG_START, FloatOf(rs[D3DRS_FOGSTART]));
            glFogf(GL_FOG_END, FloatOf(rs[D3DRS_FOGEND]));
            glFogf(GL_FOG_DENSITY, FloatOf(rs[D3DRS_FOGDENSITY]));
            float color[4];
            ColorFromArgb(rs[D3DRS_FOGCOLOR], color);
            glFogfv(GL_FOG_COLOR, color);
        }
        Enable(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
        glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                      rs[D3DRS_STENCILMASK]);
        glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
        Enable(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0);
    }

    static void Enable(GLenum cap, bool on) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }

    void ApplyTransformsAndLights() {
        const auto& rs = renderStates_;
        glMatrixMode(GL_PROJECTION);
        GLMatrix projection = ConvertProjection(projection_);
        if (intoTexture_) {
            // Textures keep their top row first: a drawn picture is stored upside down in GL's
            // terms, so that sampling reads it the layer's way up.
            for (int column = 0; column < 4; ++column) {
                projection[column * 4 + 1] = -projection[column * 4 + 1];
            }
        }
        glLoadMatrixf(projection.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&view_.m[0][0]);
        const bool lighting = rs[D3DRS_LIGHTING] != 0;
        Enable(GL_LIGHTING, lighting);
        if (lighting) {
            // Lights are placed in world space, so they go in under the view matrix alone.
            std::uint32_t slot = 0;
            for (const auto& [index, record] : lights_) {
                if (!record.enabled || slot >= info_.maxLights)
                    continue;
                SetGLLight(GL_LIGHT0 + slot, record.light);
                ++slot;
            }
            for (; slot < info_.maxLights; ++slot)
                glDisable(GL_LIGHT0 + slot);
            float ambient[4];
            ColorFromArgb(rs[D3DRS_AMBIENT], ambient);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            ApplyMaterial();
        }
        glMultMatrixf(&world_.m[0][0]);
    }

    static void SetGLLight(GLenum light, const D3DLIGHT8& l) {
        glEnable(light);
        const float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a};
        const float specular[4] = {l.Specular.r, l.Specular.g, l.Specular.b, l.Specular.a};
        const float ambient[4] = {l.Ambient.r, l.Ambient.g, l.Ambient.b, l.Ambient.a};
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, specular);
        glLightfv(light, GL_AMBIENT, ambient);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // GL's directional light is given by the direction towards it.
            const float position[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(light, GL_POSITION, position);
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
            return;
        }
        const float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
        glLightfv(light, GL_POSITION, position);
        glLightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
        glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
        glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
        if (l.Type == D3DLIGHT_SPOT) {
            const float direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
            glLightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.2957795f, 0.0f, 90.0f));
            glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
        } else {
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
    }

    void ApplyMaterial() {
        const auto& rs = renderStates_;
        const auto put = [](GLenum which, const D3DCOLORVALUE& c) {
            const float v[4] = {c.r, c.g, c.b, c.a};
            glMaterialfv(GL_FRONT_AND_BACK, which, v);
        };
        put(GL_DIFFUSE, material_.Diffuse);
        put(GL_AMBIENT, material_.Ambient);
        put(GL_EMISSION, material_.Emissive);
        // Specular light is added after texturing and seen from the true eye position (the
        // layer's camera space is left-handed, so GL's infinite-viewer shortcut would mirror
        // it). Without specular light neither setting changes the picture, and both cost.
        const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
        put(GL_SPECULAR, specular ? material_.Specular : D3DCOLORVALUE{});
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, specular && rs[D3DRS_LOCALVIEWER] != 0 ? GL_TRUE : GL_FALSE);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.Power, 0.0f, 128.0f));
        // Vertex colours stand in for material colours as the colour sources say.
        const bool fromVertex = rs[D3DRS_COLORVERTEX] != 0 && (fvf_ & D3DFVF_DIFFUSE) != 0;
        const bool diffuse = fromVertex && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool ambient = fromVertex && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool emissive = fromVertex && rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        if (diffuse || ambient || emissive) {
            glColorMaterial(GL_FRONT_AND_BACK, diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                                               : diffuse          ? GL_DIFFUSE
                                               : ambient          ? GL_AMBIENT
                                                                  : GL_EMISSION);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
    }

    static GLenum Source(std::uint32_t argument) {
        switch (argument & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE:
                return GL_PRIMARY_COLOR;
            case D3DTA_TEXTURE:
                return GL_TEXTURE;
            case D3DTA_TFACTOR:
                return GL_CONSTANT;
            default:
                return GL_PREVIOUS;
        }
    }
    static GLenum Operand(std::uint32_t argument, bool alpha) {
        const bool complement = (argument & 0x10) != 0;
        const bool replicate = (argument & 0x20) != 0;
        if (alpha || replicate)
            return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }

    // One combiner function (colour or alpha) of a stage.
    void Combine(bool alpha, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2) {
        const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        const int src[3] = {alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB, alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB,
                            alpha ? GL_SOURCE2_ALPHA : GL_SOURCE2_RGB};
        const int operand[3] = {alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB,
                                alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB,
                                alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB};
        float scale = 1.0f;
        GLenum function = GL_MODULATE;
        std::uint32_t a = arg1;
        std::uint32_t b = arg2;
        switch (op) {
            case D3DTOP_SELECTARG1:
                function = GL_REPLACE;
                break;
            case D3DTOP_SELECTARG2:
                function = GL_REPLACE;
                a = arg2;
                break;
            case D3DTOP_MODULATE2X:
                scale = 2.0f;
                break;
            case D3DTOP_MODULATE4X:
                scale = 4.0f;
                break;
            case D3DTOP_ADD:
                function = GL_ADD;
                break;
            case D3DTOP_BLENDTEXTUREALPHA:
                function = GL_INTERPOLATE;
                break;
            case D3DTOP_MODULATE:
                break;
            default:
                // Disabled alpha on an active stage, and operations this backend does not offer
                // (bump mapping, which the capabilities leave out): the current value goes on.
                function = GL_REPLACE;
                a = D3DTA_CURRENT;
                break;
        }
        glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(function));
        glTexEnvi(GL_TEXTURE_ENV, src[0], static_cast<GLint>(Source(a)));
        glTexEnvi(GL_TEXTURE_ENV, operand[0], static_cast<GLint>(Operand(a, alpha)));
        glTexEnvi(GL_TEXTURE_ENV, src[1], static_cast<GLint>(Source(b)));
        glTexEnvi(GL_TEXTURE_ENV, operand[1], static_cast<GLint>(Operand(b, alpha)));
        if (function == GL_INTERPOLATE) {
            glTexEnvi(GL_TEXTURE_ENV, src[2], GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, operand[2], GL_SRC_ALPHA);
        }
        glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
    }

    void ApplyStages() {
        bool active = true;
        float factor[4];
        ColorFromArgb(renderStates_[D3DRS_TEXTUREFACTOR], factor);
        for (std::uint32_t unit = 0; unit < info_.textureUnits; ++unit) {
            const auto& st = stageStates_[unit];
            glActiveTexture(GL_TEXTURE0 + unit);
            active = active && st[D3DTSS_COLOROP] != D3DTOP_DISABLE;
            if (!active) {
                glDisable(GL_TEXTURE_2D);
                continue;
            }
            glEnable(GL_TEXTURE_2D);
            auto* texture = static_cast<IDirect3DTexture8*>(textures_[unit]);
            if (texture != nullptr) {
                BindTexture(*texture, st);
            } else {
                glBindTexture(GL_TEXTURE_2D, white_);
            }
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            Combine(false, st[D3DTSS_COLOROP], st[D3DTSS_COLORARG1], st[D3DTSS_COLORARG2]);
            Combine(true, st[D3DTSS_ALPHAOP], st[D3DTSS_ALPHAARG1], st[D3DTSS_ALPHAARG2]);
            ApplyTexGen(unit, st);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    void ApplyTexGen(std::uint32_t unit, const std::array<std::uint32_t, kStageStateCount>& st) {
        const std::uint32_t generation = st[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
        const GLenum coords[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        const GLenum names[3] = {GL_S, GL_T, GL_R};
        if (generation == D3DTSS_TCI_PASSTHRU) {
            for (GLenum c : coords)
                glDisable(c);
        } else {
            GLint mode = GL_EYE_LINEAR;
            if (generation == D3DTSS_TCI_CAMERASPACENORMAL)
                mode = GL_NORMAL_MAP;
            if (generation == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR)
                mode = GL_REFLECTION_MAP;
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();  // eye planes given under the identity are camera-space x, y and z
            for (int i = 0; i < 3; ++i) {
                glTexGeni(names[i], GL_TEXTURE_GEN_MODE, mode);
                if (mode == GL_EYE_LINEAR) {
                    float plane[4] = {0, 0, 0, 0};
                    plane[i] = 1.0f;
                    glTexGenfv(names[i], GL_EYE_PLANE, plane);
                }
                glEnable(coords[i]);
            }
            glPopMatrix();
            glDisable(GL_TEXTURE_GEN_Q);
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
        }
        glMatrixMode(GL_TEXTURE);
        if (st[D3DTSS_TEXTURETRANSFORMFLAGS] == D3DTTFF_DISABLE) {
            glLoadIdentity();
        } else {
            glLoadMatrixf(ConvertTextureMatrix(textureMatrix_[unit], st[D3DTSS_TEXTURETRANSFORMFLAGS],
                                               generation != D3DTSS_TCI_PASSTHRU)
                              .data());
        }
        glMatrixMode(GL_MODELVIEW);
    }

    void BindTexture(IDirect3DTexture8& texture, const std::array<std::uint32_t, kStageStateCount>& st) {
        auto* data = static_cast<GLTextureData*>(texture.GetBackendData());
        if (data == nullptr) {
            auto made = std::make_unique<GLTextureData>();
            glGenTextures(1, &made->name);
            data = made.get();
            texture.SetBackendData(std::move(made));
        }
        glBindTexture(GL_TEXTURE_2D, data->name);
        if ((texture.GetUsage() & D3DUSAGE_RENDERTARGET) != 0) {
            if (data->uploadedRevision == 0) {
                AllocateTargetStorage(texture);
                data->uploadedRevision = texture.GetRevision();
            }
        } else if (data->uploadedRevision != texture.GetRevision()) {
            Upload(texture);
            data->uploadedRevision = texture.GetRevision();
        }
        const bool mip = texture.GetLevelCount() > 1 && st[D3DTSS_MIPFILTER] != D3DTEXF_NONE;
        const bool linearMin = st[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
        const bool linearMip = st[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR;
        GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        if (mip) {
            minFilter = linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                  : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        st[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        const auto wrap = [](std::uint32_t address) -> GLint {
            return address == D3DTADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
                   : address == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT
                                                   : GL_REPEAT;
        };
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(st[D3DTSS_ADDRESSU]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(st[D3DTSS_ADDRESSV]));
    }

    static void Upload(IDirect3DTexture8& texture) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const std::uint32_t bytesPerPixel = FormatBytesPerPixel(texture.GetFormat());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.GetLevelCount() - 1));
        for (std::uint32_t level = 0; level < texture.GetLevelCount(); ++level) {
            const IDirect3DSurface8* surface = texture.Level(level);
            const auto w = static_cast<GLsizei>(surface->GetWidth());
            const auto h = static_cast<GLsizei>(surface->GetHeight());
            const auto l = static_cast<GLint>(level);
            const void* bits = surface->Bits();
            // Rows may be laid out wider than their pixels.
            glPixelStorei(GL_UNPACK_ROW_LENGTH,
                          bytesPerPixel != 0 ? static_cast<GLint>(surface->GetPitch() / bytesPerPixel) : 0);
            switch (texture.GetFormat()) {
                case D3DFMT_A8R8G8B8:
                    glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, bits);
                    break;
                case D3DFMT_X8R8G8B8:
                    glTexImage2D(GL_TEXTURE_2D, l, GL_RGB8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, bits);
                    break;
                case D3DFMT_R5G6B5:
                    glTexImage2D(GL_TEXTURE_2D, l, GL_RGB5, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, bits);
                    break;
                case D3DFMT_X1R5G5B5:
                    glTexImage2D(GL_TEXTURE_2D, l, GL_RGB5, w, h, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, bits);
                    break;
                case D3DFMT_A1R5G5B5:
                    glTexImage2D(GL_TEXTURE_2D, l, GL_RGB5_A1, w, h, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, bits);
                    break;
                case D3DFMT_A4R4G4B4:
                    glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA4, w, h, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, bits);
                    break;
                case D3DFMT_DXT1:
                case D3DFMT_DXT3:
                case D3DFMT_DXT5: {
                    const GLenum internal = texture.GetFormat() == D3DFMT_DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                            : texture.GetFormat() == D3DFMT_DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                                 : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
                    const auto size = static_cast<GLsizei>(surface->GetPitch() *
                                                           FormatRowCount(texture.GetFormat(), surface->GetHeight()));
                    glCompressedTexImage2D(GL_TEXTURE_2D, l, internal, w, h, 0, size, bits);
                    break;
                }
                default:
                    break;
            }
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }

    GLInfo info_;
    D3DCAPS8 caps_;
    SDL_Window* window_;
    SDL_GLContext context_;
    GLuint white_ = 0;
    std::set<Resource*> live_;
    BackBufferSurface* backBuffer_ = nullptr;
    IDirect3DSurface8* depthBuffer_ = nullptr;
    IDirect3DSurface8* renderTarget_ = nullptr;
    IDirect3DSurface8* depthTarget_ = nullptr;
    bool hasDepth_ = false;
    std::uint32_t targetHeight_ = 0;
    bool intoTexture_ = false;  // a texture's framebuffer object is bound
    std::array<IDirect3DBaseTexture8*, kMaxTextureStages> textures_{};
    IDirect3DVertexBuffer8* stream_ = nullptr;
    std::uint32_t stride_ = 0;
    IDirect3DIndexBuffer8* indices_ = nullptr;
    std::uint32_t baseVertex_ = 0;
    std::uint32_t fvf_ = 0;
    RenderStateTable renderStates_{};
    StageStateTable stageStates_{};
    bool stateApplied_ = false;
    D3DMATRIX world_;
    D3DMATRIX view_;
    D3DMATRIX projection_;
    std::array<D3DMATRIX, kMaxTextureStages> textureMatrix_{};
    std::map<std::uint32_t, LightRecord> lights_;
    D3DMATERIAL8 material_;
    D3DVIEWPORT8 viewport_;
};

class GLD3D8 final : public IDirect3D8 {
public:
    GLD3D8(GLInfo info, GLProbe probe) : info_(std::move(info)), probe_(std::move(probe)) {
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            desktop_ = D3DDISPLAYMODE{static_cast<std::uint32_t>(desktop.w), static_cast<std::uint32_t>(desktop.h),
                                      static_cast<std::uint32_t>(desktop.refresh_rate), FormatOf(desktop.format)};
        }
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
                modes_.push_back(D3DDISPLAYMODE{static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h),
                                                static_cast<std::uint32_t>(mode.refresh_rate), FormatOf(mode.format)});
            }
        }
        if (modes_.empty()) {
            modes_.push_back(desktop_);
        }
        caps_.DeviceType = D3DDEVTYPE_HAL;
        caps_.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
        caps_.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
        caps_.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
        caps_.RasterCaps =
            D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE;
        caps_.ZCmpCaps = caps_.AlphaCmpCaps = 0xFF;
        caps_.SrcBlendCaps = caps_.DestBlendCaps = 0x7FF;
        // No cube maps, no palettes, no bump mapping, no W-buffer, no vertex blending, no
        // multisampling: the renderer's own fall-backs take over.
        caps_.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                            D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_MIPMAP;
        caps_.TextureAddressCaps =
            D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
        // Disable, select 1 and 2, modulate 1x/2x/4x, add, blend with texture alpha.
        caps_.TextureOpCaps = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x1000;
        caps_.MaxTextureWidth = caps_.MaxTextureHeight = info_.maxTextureSize;
        caps_.MaxTextureBlendStages = caps_.MaxSimultaneousTextures = info_.textureUnits;
        caps_.MaxActiveLights = info_.maxLights;
        caps_.MaxVertexBlendMatrices = 0;
        caps_.MaxPrimitiveCount = 0xFFFFF;
        caps_.MaxVertexIndex = 0xFFFF;
    }

    std::uint32_t GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t, D3DADAPTER_IDENTIFIER8* id) override {
        if (adapter != 0 || id == nullptr)
            return D3DERR_INVALIDCALL;
        *id = D3DADAPTER_IDENTIFIER8{};
        std::snprintf(id->Description, sizeof id->Description, "%s", info_.renderer.c_str());
        std::snprintf(id->Driver, sizeof id->Driver, "OpenGL");
        return D3D_OK;
    }
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter) override {
        return adapter == 0 ? static_cast<std::uint32_t>(modes_.size()) : 0;
    }
    HRESULT EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, D3DDISPLAYMODE* displayMode) override {
        if (adapter != 0 || displayMode == nullptr || mode >= modes_.size())
            return D3DERR_INVALIDCALL;
        *displayMode = modes_[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* displayMode) override {
        if (adapter != 0 || displayMode == nullptr)
            return D3DERR_INVALIDCALL;
        *displayMode = desktop_;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                            std::int32_t windowed) override {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !IsDisplayFormat(display))
            return D3DERR_NOTAVAILABLE;
        if (windowed != 0) {
            return display == desktop_.Format && IsBackBufferFormat(backBuffer) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        return display == backBuffer && IsBackBufferFormat(backBuffer) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, std::uint32_t usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)
            return IsDepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (resourceType == D3DRTYPE_CUBETEXTURE || resourceType == D3DRTYPE_VOLUMETEXTURE) {
            return D3DERR_NOTAVAILABLE;
        }
        if ((usage & D3DUSAGE_RENDERTARGET) != 0) {
            return resourceType == D3DRTYPE_TEXTURE && IsRenderTargetFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        return IsTextureFormat(format, info_.s3tc) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, std::int32_t,
                                       D3DMULTISAMPLE_TYPE multiSample) override {
        return adapter == 0 && type == D3DDEVTYPE_HAL && multiSample == D3DMULTISAMPLE_NONE ? D3D_OK
                                                                                            : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT renderTarget,
                                   D3DFORMAT depth) override {
        return adapter == 0 && type == D3DDEVTYPE_HAL && IsBackBufferFormat(renderTarget) && IsDepthFormat(depth)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }
    HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        if (adapter != 0 || caps == nullptr || type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        *caps = caps_;
        return D3D_OK;
    }
    HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, WindowHandle focusWindow, std::uint32_t,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
        if (device == nullptr)
            return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter != 0 || type != D3DDEVTYPE_HAL || parameters == nullptr)
            return D3DERR_NOTAVAILABLE;
        WindowHandle handle = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
        SDL_Window* window = platform::GetSdlWindow(handle);
        if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0 ||
            !IsBackBufferFormat(parameters->BackBufferFormat) || parameters->MultiSampleType != D3DMULTISAMPLE_NONE ||
            (parameters->EnableAutoDepthStencil != 0 && !IsDepthFormat(parameters->AutoDepthStencilFormat))) {
            return D3DERR_INVALIDCALL;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context == nullptr)
            return D3DERR_NOTAVAILABLE;
        probe_.Close();
        SDL_GL_SetSwapInterval(parameters->FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
        *device = new GLDevice(info_, caps_, window, context, *parameters);
        return D3D_OK;
    }

private:
    static D3DFORMAT FormatOf(std::uint32_t sdlFormat) {
        return SDL_BITSPERPIXEL(sdlFormat) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    }

    platform::SdlUse sdl_{platform::SdlUse::kVideo};
    GLInfo info_;
    GLProbe probe_;  // until the first device's context exists
    D3DDISPLAYMODE desktop_{640, 480, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes_;
    D3DCAPS8 caps_;
};

}  // namespace

IDirect3D8* Direct3DCreate8(std::uint32_t sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    platform::SdlUse sdl(platform::SdlUse::kVideo);
    GLInfo info;
    GLProbe probe;
    if (!sdl.IsReady() || !ReadGLInfo(info, probe) || info.textureUnits < 2) {
        return nullptr;
    }
    return new GLD3D8(std::move(info), std::move(probe));
}

}  // namespace platform::d3d8::gl
