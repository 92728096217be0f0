#pragma once
// What every device of the layer has in common, written once for all backends: the resources it
// made (tracked until they go), the back buffer and depth buffer it owns, the current targets and
// bindings, the state tables, transforms, lights, material and viewport, the argument checks of
// every call and the reset rule. A backend derives from it and says through the hooks below what it
// does differently: which formats and sizes it accepts, how it makes its back buffer, how it binds
// a target, what it does when a state changes, and how it clears, presents and draws.
//
// The core never calls its own public operations, so a backend that wraps one (the recording fake
// logs every call a caller makes) sees only the caller's calls.

#include <cstdint>
#include <map>
#include <set>
#include <span>

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Defaults.h"

namespace platform::d3d8 {

class DeviceCore : public IDirect3DDevice8, public ResourceObserver {
public:
    // --- Lifecycle
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    // The reset rule: null parameters are INVALIDCALL; every binding is let go; a DEFAULT-pool
    // resource held by anyone but the device (its own surfaces, also as targets) is INVALIDCALL
    // and changes nothing more; else the own surfaces are made anew and every state goes back to
    // its default.
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;

    // --- Render targets
    // E_FAIL (with a null surface) when there is none; NOTFOUND for a device without depth.
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;
    // A null colour keeps the current target; the depth surface is replaced (null: none).
    HRESULT SetRenderTarget(IDirect3DSurface8* color, IDirect3DSurface8* depth) override;

    // --- State: out-of-range states and stages, and null records, are INVALIDCALL.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) override;
    HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t value) override;
    HRESULT GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t* value) override;
    HRESULT SetTexture(std::uint32_t stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT SetLight(std::uint32_t index, const D3DLIGHT8* light) override;
    HRESULT LightEnable(std::uint32_t index, std::int32_t enable) override;
    HRESULT SetVertexShader(std::uint32_t handle) override;
    HRESULT SetPixelShader(std::uint32_t handle) override;
    HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer8* buffer, std::uint32_t stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, std::uint32_t baseVertex) override;

    // --- Resources: a null out-pointer or an empty size (a cube edge that is not a power of two) is
    // INVALIDCALL; then the backend's check.
    HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture8** texture) override;
    HRESULT CreateImageSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                               IDirect3DSurface8** surface) override;
    HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) override;
    // Every rectangle is checked before anything is copied: one outside the source, or placed
    // outside the destination, is INVALIDCALL and nothing changes.
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, std::uint32_t count, IDirect3DSurface8* dest,
                      const POINT* points) override;

    // --- ResourceObserver
    void OnResourceDestroyed(Resource& resource) override;

    // One checked piece of a copy: a rectangle of the source and where it goes.
    struct CopyPiece {
        RECT source;
        POINT at;
    };

    // --- What the device holds now, for backends and their helpers
    struct LightRecord {
        D3DLIGHT8 light = DefaultLight();
        bool enabled = false;
        // What a light that was never set but is enabled shines like.
        static D3DLIGHT8 DefaultLight();
    };

    const D3DCAPS8& Caps() const { return caps_; }
    IDirect3DSurface8* BackBuffer() const { return backBuffer_; }
    IDirect3DSurface8* DepthBuffer() const { return depthBuffer_; }
    IDirect3DSurface8* RenderTarget() const { return renderTarget_; }
    IDirect3DSurface8* DepthTarget() const { return depthTarget_; }
    IDirect3DBaseTexture8* Texture(std::uint32_t stage) const { return textures_[stage]; }
    IDirect3DVertexBuffer8* Stream() const { return stream_; }
    std::uint32_t StreamStride() const { return stride_; }
    IDirect3DIndexBuffer8* Indices() const { return indices_; }
    std::uint32_t BaseVertex() const { return baseVertex_; }
    std::uint32_t VertexFormat() const { return fvf_; }
    const RenderStateTable& RenderStates() const { return renderStates_; }
    const StageStateTable& StageStates() const { return stageStates_; }
    const D3DVIEWPORT8& Viewport() const { return viewport_; }
    const D3DMATRIX& World() const { return world_; }
    const D3DMATRIX& View() const { return view_; }
    const D3DMATRIX& Projection() const { return projection_; }
    const D3DMATRIX& TextureMatrix(std::uint32_t stage) const { return textureMatrices_[stage]; }
    const std::map<std::uint32_t, LightRecord>& Lights() const { return lights_; }
    const D3DMATERIAL8& Material() const { return material_; }

    // The number of vertices `count` primitives of `type` take; false for an unknown type or no
    // primitive.
    static bool PrimitiveVertices(D3DPRIMITIVETYPE type, std::uint32_t count, std::uint32_t& vertices);

protected:
    explicit DeviceCore(const D3DCAPS8& caps) : caps_(caps) {}
    ~DeviceCore() override;

    // Makes the back buffer (and the depth buffer the parameters ask for), makes them the targets
    // and sets every state to its default: for the backend's constructor, after its own set-up.
    void Start(D3DPRESENT_PARAMETERS& parameters);
    // Lets every binding, both own surfaces and every resource go (a resource outliving the
    // device no longer reports to it, and its backend data is dropped now): for the backend's
    // destructor, so that its hooks still run and what the backend data needs still exists.
    // Safe to call twice.
    void Stop();

    // --- Hooks
    // A new back buffer for the parameters (one reference, which the core takes); a backend may
    // write the size it made back into the parameters.
    virtual IDirect3DSurface8* NewBackBuffer(D3DPRESENT_PARAMETERS& parameters) = 0;
    // Whether the backend makes a resource of this kind: D3D_OK or the error to answer. The core
    // has checked the out-pointer and the sizes already.
    virtual HRESULT CheckVertexBuffer(std::uint32_t, std::uint32_t, std::uint32_t, D3DPOOL) { return D3D_OK; }
    virtual HRESULT CheckIndexBuffer(std::uint32_t, std::uint32_t, D3DFORMAT, D3DPOOL) { return D3D_OK; }
    virtual HRESULT CheckTexture(std::uint32_t width, std::uint32_t height, std::uint32_t usage, D3DFORMAT format,
                                 D3DPOOL pool) = 0;
    virtual HRESULT CheckCubeTexture(std::uint32_t edge, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool) = 0;
    virtual HRESULT CheckImageSurface(std::uint32_t, std::uint32_t, D3DFORMAT) { return D3D_OK; }
    virtual HRESULT CheckDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                             D3DMULTISAMPLE_TYPE multiSample) = 0;
    // Bytes after each row of uncompressed textures, image surfaces and the back buffer.
    virtual std::uint32_t RowPadding() const { return 0; }
    // Makes `color` (with `depth`) what the device draws into, before the core records it; an
    // error refuses the change.
    virtual HRESULT BindTarget(IDirect3DSurface8&, IDirect3DSurface8*) { return D3D_OK; }
    // After a new target is recorded.
    virtual void TargetChanged() {}
    // After the viewport changed (by a caller, a new back buffer or a reset).
    virtual void ViewportChanged() {}
    // After a render state changed, or the states went back to their defaults.
    virtual void StatesChanged() {}
    // Copies checked pieces; the core's own copy moves the bytes of memory surfaces.
    virtual HRESULT CopyPieces(IDirect3DSurface8& source, std::span<const CopyPiece> pieces, IDirect3DSurface8& dest);
    // Every resource the core tracks goes through here once, when it is made.
    virtual void Tracked(Resource&) {}

    // --- For backends
    static void CopyBytes(const IDirect3DSurface8& source, std::span<const CopyPiece> pieces, IDirect3DSurface8& dest);
    // Takes a counted reference to `value` into `slot`, releasing what the slot held.
    template <class T, class U>
    static void Swap(T*& slot, U* value) {
        if (value != nullptr) {
            value->AddRef();
        }
        if (slot != nullptr) {
            slot->Release();
        }
        slot = value;
    }

    // The viewport without the hook (a backend sets its own on a new target).
    void StoreViewport(const D3DVIEWPORT8& viewport) { viewport_ = viewport; }

private:
    template <class T>
    T* Track(T* resource);
    template <class T>
    static HRESULT HandOut(T* held, T** out);
    void MakeOwnSurfaces(D3DPRESENT_PARAMETERS& parameters);
    void ReleaseOwnSurfaces();
    void ReleaseBindings();
    void RestoreDefaults();
    // True when no DEFAULT-pool resource is held by anyone but the device itself.
    bool OnlyOwnDefaultPoolLeft() const;

    D3DCAPS8 caps_;
    std::set<Resource*> live_;
    IDirect3DSurface8* backBuffer_ = nullptr;
    IDirect3DSurface8* depthBuffer_ = nullptr;
    IDirect3DSurface8* renderTarget_ = nullptr;
    IDirect3DSurface8* depthTarget_ = nullptr;
    IDirect3DBaseTexture8* textures_[kMaxTextureStages] = {};
    IDirect3DVertexBuffer8* stream_ = nullptr;
    std::uint32_t stride_ = 0;
    IDirect3DIndexBuffer8* indices_ = nullptr;
    std::uint32_t baseVertex_ = 0;
    std::uint32_t fvf_ = 0;
    RenderStateTable renderStates_{};
    StageStateTable stageStates_{};
    D3DVIEWPORT8 viewport_{};
    D3DMATRIX world_;
    D3DMATRIX view_;
    D3DMATRIX projection_;
    D3DMATRIX textureMatrices_[kMaxTextureStages];
    std::map<std::uint32_t, LightRecord> lights_;
    D3DMATERIAL8 material_;
};

}  // namespace platform::d3d8
