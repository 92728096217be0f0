/*
 * Holds the state of a Direct3D 8 style device and the resources it made, leaving device-specific
 * work to hooks such as NewBackBuffer, BindTarget, the Check* calls, RowPadding and the *Changed
 * notifications. Each created resource passes through Track, which makes the device its observer
 * and records it in live_ until OnResourceDestroyed drops it. Bindings and targets change only
 * through Swap, and each binding counts as a reference in Reset's check. Start must come first,
 * since RestoreDefaults reads the back buffer's size. Reset rebuilds the own surfaces once
 * bindings are gone, and Stop, also run by the destructor, detaches what is still alive.
 */
#include "platform/d3d8/DeviceCore.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace platform::d3d8 {

// Builds the starting light: directional, white diffuse with zero alpha, pointing along +Z; every
// other field keeps the D3DLIGHT8 zero default.
D3DLIGHT8 DeviceCore::LightRecord::DefaultLight() {
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
    light.Direction = D3DVECTOR{0, 0, 1};
    return light;
}

// Runs Stop so that resources outliving the device no longer point back at it.
DeviceCore::~DeviceCore() { Stop(); }

void DeviceCore::Start(D3DPRESENT_PARAMETERS& parameters) {
    // Surfaces come first because RestoreDefaults sizes the viewport from the back buffer and
    // turns depth off when no depth target exists.
    MakeOwnSurfaces(parameters);
    RestoreDefaults();
}

void DeviceCore::Stop() {
    // Bindings and own surfaces are released while observers are still set, so anything those
    // releases destroy can leave live_ through OnResourceDestroyed before the loop walks the set.
    ReleaseBindings();
    ReleaseOwnSurfaces();
    for (Resource* resource : live_) {
        // Resources still alive lose their observer and backend data, so they no longer reach this
        // device or its backend.
        resource->SetObserver(nullptr);
        resource->SetBackendData(nullptr);
    }
    live_.clear();
}

template <class T>
T* DeviceCore::Track(T* resource) {
    // Returns the pointer it was given, so creating, tracking and storing fit in one expression;
    // Tracked runs only after the resource is registered.
    resource->SetObserver(this);
    live_.insert(resource);
    Tracked(*resource);
    return resource;
}

template <class T>
HRESULT DeviceCore::HandOut(T* held, T** out) {
    if (out == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (held == nullptr) {
        *out = nullptr;
        return E_FAIL;
    }
    held->AddRef();
    *out = held;
    return D3D_OK;
}

// Keeps live_ limited to resources that still exist, which Reset's check and Stop's loop rely on.
void DeviceCore::OnResourceDestroyed(Resource& resource) { live_.erase(&resource); }

// --- Lifecycle

HRESULT DeviceCore::Reset(D3DPRESENT_PARAMETERS* parameters) {
    if (parameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Bindings go first so that the references they hold on buffers and textures do not block the
    // check below. If the check fails, the device returns with its bindings cleared but its
    // surfaces and states unchanged.
    ReleaseBindings();
    if (!OnlyOwnDefaultPoolLeft()) {
        return D3DERR_INVALIDCALL;
    }
    ReleaseOwnSurfaces();
    MakeOwnSurfaces(*parameters);
    RestoreDefaults();
    return D3D_OK;
}

bool DeviceCore::OnlyOwnDefaultPoolLeft() const {
    // Managed and system-memory resources do not block a reset and are skipped. A default-pool
    // resource passes only if it is the device's own back or depth buffer and nothing else holds
    // it.
    for (Resource* resource : live_) {
        if (resource->GetPool() != D3DPOOL_DEFAULT) {
            continue;
        }
        // The device's own references: the surface itself and its binding as a target.
        std::uint32_t own = 0;
        if (resource == backBuffer_ || resource == depthBuffer_) {
            // The allowed count is one own reference plus one per target binding. The back buffer
            // bound as render target may have 2 references, so a third one left by an unreleased
            // GetRenderTarget fails the check, and so does any default-pool buffer or surface the
            // caller created.
            own = 1 + (resource == renderTarget_ ? 1 : 0) + (resource == depthTarget_ ? 1 : 0);
        }
        if (own == 0 || resource->RefCount() > own) {
            return false;
        }
    }
    return true;
}

void DeviceCore::MakeOwnSurfaces(D3DPRESENT_PARAMETERS& parameters) {
    // The backend's NewBackBuffer supplies the back buffer, which is tracked like any created
    // resource; binding it as render target adds the second reference that OnlyOwnDefaultPoolLeft
    // allows.
    backBuffer_ = Track(NewBackBuffer(parameters));
    Swap(renderTarget_, backBuffer_);
    if (parameters.EnableAutoDepthStencil != 0) {
        // The automatic depth buffer always takes the back buffer's size, not sizes of its own
        // from the parameters.
        depthBuffer_ =
            Track(new IDirect3DSurface8(backBuffer_->GetWidth(), backBuffer_->GetHeight(),
                                        parameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT));
        Swap(depthTarget_, depthBuffer_);
    }
    // A single target notification follows once both surfaces are bound.
    TargetChanged();
}

void DeviceCore::ReleaseOwnSurfaces() {
    // Targets are unbound before the own references are dropped, so no binding still refers to the
    // surfaces when they are released.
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

void DeviceCore::ReleaseBindings() {
    // Clears every texture stage, the stream and the index buffer; ReleaseOwnSurfaces handles
    // render targets separately.
    for (auto& texture : textures_) {
        Swap(texture, static_cast<IDirect3DBaseTexture8*>(nullptr));
    }
    Swap(stream_, static_cast<IDirect3DVertexBuffer8*>(nullptr));
    Swap(indices_, static_cast<IDirect3DIndexBuffer8*>(nullptr));
}

void DeviceCore::RestoreDefaults() {
    renderStates_ = DefaultRenderStates();
    // With no depth target, depth testing starts off. SetRenderTarget does not revisit this state
    // later.
    if (depthTarget_ == nullptr) {
        renderStates_[D3DRS_ZENABLE] = D3DZB_FALSE;
    }
    stageStates_ = DefaultStageStates();
    world_ = view_ = projection_ = D3DMATRIX{};
    std::fill(std::begin(textureMatrices_), std::end(textureMatrices_), D3DMATRIX{});
    lights_.clear();
    material_ = D3DMATERIAL8{};
    fvf_ = 0;
    // The viewport covers the whole back buffer. This line dereferences backBuffer_, so the own
    // surfaces must already exist.
    viewport_ = D3DVIEWPORT8{0, 0, backBuffer_->GetWidth(), backBuffer_->GetHeight(), 0.0f, 1.0f};
    ViewportChanged();
    StatesChanged();
}

HRESULT DeviceCore::GetDeviceCaps(D3DCAPS8* caps) {
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *caps = caps_;
    return D3D_OK;
}

HRESULT DeviceCore::SetViewport(const D3DVIEWPORT8* viewport) {
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The viewport is stored as given, with no check against the target's size.
    viewport_ = *viewport;
    ViewportChanged();
    return D3D_OK;
}

HRESULT DeviceCore::GetViewport(D3DVIEWPORT8* viewport) {
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = viewport_;
    return D3D_OK;
}

// --- Render targets

HRESULT DeviceCore::GetRenderTarget(IDirect3DSurface8** surface) { return HandOut(renderTarget_, surface); }

HRESULT DeviceCore::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    // No depth target gives D3DERR_NOTFOUND with a null result, rather than HandOut's E_FAIL. A
    // null out pointer falls through to HandOut, which returns D3DERR_INVALIDCALL.
    if (depthTarget_ == nullptr && surface != nullptr) {
        *surface = nullptr;
        return D3DERR_NOTFOUND;
    }
    return HandOut(depthTarget_, surface);
}

HRESULT DeviceCore::SetRenderTarget(IDirect3DSurface8* color, IDirect3DSurface8* depth) {
    // A null colour surface keeps the current target, while a null depth surface unbinds depth.
    IDirect3DSurface8* target = color != nullptr ? color : renderTarget_;
    if (target == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The backend may refuse the pair before any binding changes, which leaves the old targets in
    // place.
    const HRESULT bound = BindTarget(*target, depth);
    if (Failed(bound)) {
        return bound;
    }
    Swap(renderTarget_, target);
    Swap(depthTarget_, depth);
    TargetChanged();
    return D3D_OK;
}

// --- State

HRESULT DeviceCore::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Slots are checked in order: view, projection, the eight texture slots (16 to 23), then world
    // 0. Any other slot below 256 or from 512 up is rejected. For example, slot 19 stores stage
    // 3's matrix, slot 24 fails, and slot 300 succeeds without storing anything.
    if (state == D3DTS_VIEW) {
        view_ = *matrix;
    } else if (state == D3DTS_PROJECTION) {
        projection_ = *matrix;
    } else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages) {
        textureMatrices_[state - D3DTS_TEXTURE0] = *matrix;
    } else if (state == D3DTS_WORLD) {
        world_ = *matrix;
    } else if (state < D3DTS_WORLD || state >= D3DTS_WORLDMATRIX(256)) {
        return D3DERR_INVALIDCALL;
    }
    // The further world matrices (vertex blending) are accepted and kept by the backends that
    // blend; the core draws with world matrix 0 only.
    return D3D_OK;
}

HRESULT DeviceCore::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Only slots that SetTransform stores can be read back, so the extra world matrices return
    // D3DERR_INVALIDCALL here even though setting them succeeded.
    if (state == D3DTS_VIEW) {
        *matrix = view_;
    } else if (state == D3DTS_PROJECTION) {
        *matrix = projection_;
    } else if (state == D3DTS_WORLD) {
        *matrix = world_;
    } else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages) {
        *matrix = textureMatrices_[state - D3DTS_TEXTURE0];
    } else {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT DeviceCore::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
    // Any slot below 256 is stored, named or not, and the value itself is not checked.
    // StatesChanged runs after every successful set.
    if (state >= kRenderStateCount) {
        return D3DERR_INVALIDCALL;
    }
    renderStates_[state] = value;
    StatesChanged();
    return D3D_OK;
}

HRESULT DeviceCore::GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) {
    if (state >= kRenderStateCount || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT DeviceCore::SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t value) {
    // The stage must be below 8 and the state below 29. The value is stored without any change
    // notification.
    if (stage >= kMaxTextureStages || state >= kStageStateCount) {
        return D3DERR_INVALIDCALL;
    }
    stageStates_[stage][state] = value;
    return D3D_OK;
}

HRESULT DeviceCore::GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t* value) {
    if (stage >= kMaxTextureStages || state >= kStageStateCount || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = stageStates_[stage][state];
    return D3D_OK;
}

HRESULT DeviceCore::SetTexture(std::uint32_t stage, IDirect3DBaseTexture8* texture) {
    if (stage >= kMaxTextureStages) {
        return D3DERR_INVALIDCALL;
    }
    // A null texture unbinds the stage.
    Swap(textures_[stage], texture);
    return D3D_OK;
}

HRESULT DeviceCore::SetMaterial(const D3DMATERIAL8* material) {
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    material_ = *material;
    return D3D_OK;
}

HRESULT DeviceCore::SetLight(std::uint32_t index, const D3DLIGHT8* light) {
    if (light == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The index is not bounded; each index addresses its own record in lights_.
    lights_[index].light = *light;
    return D3D_OK;
}

HRESULT DeviceCore::LightEnable(std::uint32_t index, std::int32_t enable) {
    lights_[index].enabled = enable != 0;  // a light never set is the default directional light
    return D3D_OK;
}

HRESULT DeviceCore::SetVertexShader(std::uint32_t handle) {
    // The handle is taken as a flexible vertex format code and stored unchecked.
    fvf_ = handle;
    return D3D_OK;
}

// Only handle 0, meaning no pixel shader, is accepted.
HRESULT DeviceCore::SetPixelShader(std::uint32_t handle) { return handle == 0 ? D3D_OK : D3DERR_INVALIDCALL; }

HRESULT DeviceCore::SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer8* buffer, std::uint32_t stride) {
    // Only stream 0 exists here. The stride is stored as given and is not compared with the
    // buffer's format.
    if (stream != 0) {
        return D3DERR_INVALIDCALL;
    }
    Swap(stream_, buffer);
    stride_ = stride;
    return D3D_OK;
}

HRESULT DeviceCore::SetIndices(IDirect3DIndexBuffer8* buffer, std::uint32_t baseVertex) {
    // A null buffer unbinds the indices, and baseVertex is stored even then.
    Swap(indices_, buffer);
    baseVertex_ = baseVertex;
    return D3D_OK;
}

bool DeviceCore::PrimitiveVertices(D3DPRIMITIVETYPE type, std::uint32_t count, std::uint32_t& vertices) {
    // Works out how many vertices a draw of count primitives reads: 4 triangles need 12 list
    // vertices but 6 strip or fan vertices, and 3 line-strip segments need 4. Zero primitives or
    // an unnamed type return false and leave vertices untouched.
    if (count == 0) {
        return false;
    }
    switch (type) {
        case D3DPT_POINTLIST:
            vertices = count;
            return true;
        case D3DPT_LINELIST:
            vertices = count * 2;
            return true;
        case D3DPT_LINESTRIP:
            vertices = count + 1;
            return true;
        case D3DPT_TRIANGLELIST:
            vertices = count * 3;
            return true;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            vertices = count + 2;
            return true;
        default:
            return false;
    }
}

// --- Resources

HRESULT DeviceCore::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
    // A null out pointer or zero length fails before the backend check; on any failure *buffer is
    // not written.
    if (buffer == nullptr || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT checked = CheckVertexBuffer(length, usage, fvf, pool); Failed(checked)) {
        return checked;
    }
    *buffer = Track(new IDirect3DVertexBuffer8(length, usage, fvf, pool));
    return D3D_OK;
}

HRESULT DeviceCore::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
    if (buffer == nullptr || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT checked = CheckIndexBuffer(length, usage, format, pool); Failed(checked)) {
        return checked;
    }
    *buffer = Track(new IDirect3DIndexBuffer8(length, usage, format, pool));
    return D3D_OK;
}

HRESULT DeviceCore::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
    if (texture == nullptr || width == 0 || height == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT checked = CheckTexture(width, height, usage, format, pool); Failed(checked)) {
        return checked;
    }
    *texture = Track(new IDirect3DTexture8(width, height, levels, usage, format, pool, RowPadding()));
    return D3D_OK;
}

HRESULT DeviceCore::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DCubeTexture8** texture) {
    // Cube faces are square and, as textures on this layer, a power of two on a side.
    if (texture == nullptr || !std::has_single_bit(edge)) {
        return D3DERR_INVALIDCALL;
    }
    // has_single_bit also rejects 0, so an edge of 256 passes while 0 and 300 fail.
    if (const HRESULT checked = CheckCubeTexture(edge, usage, format, pool); Failed(checked)) {
        return checked;
    }
    *texture = Track(new IDirect3DCubeTexture8(edge, levels, usage, format, pool));
    return D3D_OK;
}

HRESULT DeviceCore::CreateImageSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                       IDirect3DSurface8** surface) {
    // A format whose pitch comes out as 0 cannot be laid out, so it is rejected before the backend
    // check.
    if (surface == nullptr || width == 0 || height == 0 || FormatPitch(format, width) == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT checked = CheckImageSurface(width, height, format); Failed(checked)) {
        return checked;
    }
    *surface = Track(new IDirect3DSurface8(width, height, format, 0, D3DPOOL_SYSTEMMEM, nullptr, RowPadding()));
    return D3D_OK;
}

HRESULT DeviceCore::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) {
    if (surface == nullptr || width == 0 || height == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT checked = CheckDepthStencilSurface(width, height, format, multiSample); Failed(checked)) {
        return checked;
    }
    *surface = Track(new IDirect3DSurface8(width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT));
    return D3D_OK;
}

HRESULT DeviceCore::CopyRects(IDirect3DSurface8* source, const RECT* rects, std::uint32_t count,
                              IDirect3DSurface8* dest, const POINT* points) {
    // Both surfaces must share a format with a per-pixel size, so block-compressed formats cannot
    // be copied.
    if (source == nullptr || dest == nullptr || source->GetFormat() != dest->GetFormat() ||
        FormatBytesPerPixel(source->GetFormat()) == 0) {
        return D3DERR_INVALIDCALL;
    }
    const RECT whole{0, 0, static_cast<std::int32_t>(source->GetWidth()),
                     static_cast<std::int32_t>(source->GetHeight())};
    // Without a rectangle list, the whole source is one piece and count is ignored. Without
    // points, each piece lands at its own source corner.
    const std::uint32_t n = rects == nullptr ? 1 : count;
    std::vector<CopyPiece> pieces;
    pieces.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const RECT r = rects == nullptr ? whole : rects[i];
        const POINT p = points == nullptr ? POINT{r.left, r.top} : points[i];
        // 64-bit sums: no corner near the top of the range wraps into the surface.
        const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left;
        const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top;
        // Every piece is checked before any byte moves, so one bad piece leaves dest untouched.
        // For example, with 64 x 64 surfaces, rect {10, 10, 30, 20} at point {50, 0} gives w = 20,
        // and 50 + 20 = 70 exceeds the width of 64, so the call fails.
        if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || p.x < 0 || p.y < 0 || r.right > whole.right ||
            r.bottom > whole.bottom || p.x + w > static_cast<std::int64_t>(dest->GetWidth()) ||
            p.y + h > static_cast<std::int64_t>(dest->GetHeight())) {
            return D3DERR_INVALIDCALL;
        }
        pieces.push_back(CopyPiece{r, p});
    }
    return CopyPieces(*source, pieces, *dest);
}

HRESULT DeviceCore::CopyPieces(IDirect3DSurface8& source, std::span<const CopyPiece> pieces, IDirect3DSurface8& dest) {
    // Always returns D3D_OK once CopyBytes has run.
    CopyBytes(source, pieces, dest);
    return D3D_OK;
}

void DeviceCore::CopyBytes(const IDirect3DSurface8& source, std::span<const CopyPiece> pieces,
                           IDirect3DSurface8& dest) {
    const std::size_t bpp = FormatBytesPerPixel(source.GetFormat());
    for (const CopyPiece& piece : pieces) {
        // Copies row by row because the two surfaces may have different pitches. A row starts at
        // row * pitch + x * bpp: with bpp 4, point (5, 2) and pitch 256, the first destination row
        // starts at byte 2 * 256 + 20 = 532.
        const auto width = static_cast<std::size_t>(piece.source.right - piece.source.left);
        for (std::int32_t y = 0; y < piece.source.bottom - piece.source.top; ++y) {
            std::memcpy(dest.Bits() + static_cast<std::size_t>(piece.at.y + y) * dest.GetPitch() + piece.at.x * bpp,
                        source.Bits() + static_cast<std::size_t>(piece.source.top + y) * source.GetPitch() +
                            piece.source.left * bpp,
                        width * bpp);
        }
    }
}

}  // namespace platform::d3d8
