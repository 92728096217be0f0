#pragma once
// The Direct3D 8 shaped device layer the renderer draws through: the object with its adapters,
// modes, capabilities and format checks; the device; vertex and index buffers; textures, cube
// textures and surfaces. Resources keep their bytes in memory in every backend (a backend uploads
// what changed when it draws), so locking never waits for a device. Every object is reference
// counted: creation and every Get... call hand out one reference that the caller releases.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/D3D8Types.h"

namespace platform::d3d8 {

// Reference counting of every object of the layer. The object deletes itself when the count
// reaches 0.
class IUnknown8 {
public:
    virtual std::uint32_t AddRef() { return ++refs_; }
    virtual std::uint32_t Release() {
        const std::uint32_t left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    std::uint32_t RefCount() const { return refs_; }

protected:
    IUnknown8() = default;
    virtual ~IUnknown8() = default;
    IUnknown8(const IUnknown8&) = delete;
    IUnknown8& operator=(const IUnknown8&) = delete;

private:
    std::uint32_t refs_ = 1;
};

class Resource;

// What a backend learns about its resources: a call on them (for the recording fake), new bytes
// after an unlock (the GL backend uploads them on next use) and their end.
class ResourceObserver {
public:
    virtual void OnResourceCall(const Resource& resource, const char* call) {}
    virtual void OnResourceChanged(Resource& resource) {}
    virtual void OnResourceDestroyed(Resource& resource) {}

protected:
    ~ResourceObserver() = default;
};

// Backend state hanging off a resource (GL object names); deleted with the resource.
class ResourceBackendData {
public:
    virtual ~ResourceBackendData() = default;
};

// Base of buffers, surfaces and textures.
class Resource : public IUnknown8 {
public:
    D3DRESOURCETYPE GetType() const { return type_; }
    D3DPOOL GetPool() const { return pool_; }
    std::uint32_t GetUsage() const { return usage_; }
    // Grows at every unlock that may have changed the bytes.
    std::uint32_t GetRevision() const { return revision_; }

    // For backends.
    ResourceObserver* GetObserver() const { return observer_; }
    void SetObserver(ResourceObserver* observer) { observer_ = observer; }
    ResourceBackendData* GetBackendData() const { return backendData_.get(); }
    void SetBackendData(std::unique_ptr<ResourceBackendData> data) { backendData_ = std::move(data); }
    // Device-private tag (a creation serial number in the fake).
    std::uint32_t GetTag() const { return tag_; }
    void SetTag(std::uint32_t tag) { tag_ = tag; }

protected:
    Resource(D3DRESOURCETYPE type, D3DPOOL pool, std::uint32_t usage) : type_(type), pool_(pool), usage_(usage) {}
    ~Resource() override;
    void NoteCall(const char* call) const {
        if (observer_ != nullptr) {
            observer_->OnResourceCall(*this, call);
        }
    }
    void NoteChanged();

private:
    D3DRESOURCETYPE type_;
    D3DPOOL pool_;
    std::uint32_t usage_;
    std::uint32_t revision_ = 1;
    std::uint32_t tag_ = 0;
    ResourceObserver* observer_ = nullptr;
    std::unique_ptr<ResourceBackendData> backendData_;
};

// A buffer of bytes that is locked whole or in part.
class BufferResource : public Resource {
public:
    // Locks `size` bytes from `offset` (both 0: the whole buffer). INVALIDCALL for a range outside
    // the buffer or a buffer already locked.
    HRESULT Lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** data, std::uint32_t flags);
    HRESULT Unlock();
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(bytes_.size()); }
    const std::uint8_t* Data() const { return bytes_.data(); }

protected:
    BufferResource(D3DRESOURCETYPE type, std::uint32_t length, std::uint32_t usage, D3DPOOL pool)
        : Resource(type, pool, usage), bytes_(length) {}

private:
    std::vector<std::uint8_t> bytes_;
    bool locked_ = false;
    bool readOnlyLock_ = false;
};

class IDirect3DVertexBuffer8 final : public BufferResource {
public:
    IDirect3DVertexBuffer8(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool)
        : BufferResource(D3DRTYPE_VERTEXBUFFER, length, usage, pool), fvf_(fvf) {}
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) const;
    std::uint32_t GetFVF() const { return fvf_; }

private:
    std::uint32_t fvf_;
};

class IDirect3DIndexBuffer8 final : public BufferResource {
public:
    IDirect3DIndexBuffer8(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool)
        : BufferResource(D3DRTYPE_INDEXBUFFER, length, usage, pool), format_(format) {}
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) const;
    D3DFORMAT GetFormat() const { return format_; }

private:
    D3DFORMAT format_;
};

class IDirect3DBaseTexture8;

// A rectangle of pixels: a texture level, a cube face level, an image in system memory, a depth
// buffer or the back buffer. Rows are FormatPitch bytes apart.
class IDirect3DSurface8 : public Resource {
public:
    // `rowPadding` bytes follow each row of an uncompressed surface (a device may lay rows out
    // wider than their pixels; lockers must step by the pitch).
    IDirect3DSurface8(std::uint32_t width, std::uint32_t height, D3DFORMAT format, std::uint32_t usage, D3DPOOL pool,
                      IDirect3DBaseTexture8* container = nullptr, std::uint32_t rowPadding = 0);
    // A level of a texture lives as long as its texture: its references are the texture's.
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    // For the owning texture only.
    void DestroyOwned() { delete this; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    // Locks the whole surface or `rect` (clipped to nothing is INVALIDCALL); READONLY changes no
    // revision. A second lock before the unlock is INVALIDCALL.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags);
    virtual HRESULT UnlockRect();

    std::uint32_t GetWidth() const { return width_; }
    std::uint32_t GetHeight() const { return height_; }
    D3DFORMAT GetFormat() const { return format_; }
    std::uint32_t GetPitch() const { return pitch_; }
    // The surface's memory copy of its pixels, zero until written; made on first use (a back or
    // depth buffer is seldom read, and filling it at creation costs start-up time).
    std::uint8_t* Bits() { return Shadow(); }
    const std::uint8_t* Bits() const { return Shadow(); }
    IDirect3DBaseTexture8* GetContainer() const { return container_; }
    bool IsLocked() const { return locked_; }

protected:
    // Backends that must fetch the pixels before a lock (the back buffer) override this.
    virtual void BeforeLock() {}

private:
    std::uint32_t width_;
    std::uint32_t height_;
    D3DFORMAT format_;
    std::uint8_t* Shadow() const;

    std::uint32_t pitch_;
    std::size_t size_;                         // bytes of the memory copy
    mutable std::vector<std::uint8_t> bytes_;  // the memory copy, once made
    IDirect3DBaseTexture8* container_;         // not counted: the container owns the surface
    bool locked_ = false;
    bool readOnlyLock_ = false;
};

// Textures and cube textures: a set of surface levels.
class IDirect3DBaseTexture8 : public Resource {
public:
    std::uint32_t GetLevelCount() const { return levelCount_; }
    D3DFORMAT GetFormat() const { return format_; }
    // Raised when any level is unlocked after a writing lock.
    void LevelChanged() { NoteChanged(); }

protected:
    IDirect3DBaseTexture8(D3DRESOURCETYPE type, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                          D3DPOOL pool)
        : Resource(type, pool, usage), levelCount_(levels), format_(format) {}
    std::uint32_t levelCount_;
    D3DFORMAT format_;
};

// Levels 0..n-1 of width >> level x height >> level (at least 1).
class IDirect3DTexture8 final : public IDirect3DBaseTexture8 {
public:
    // `levels` 0 makes the full chain; `rowPadding` as for surfaces, on every level.
    IDirect3DTexture8(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                      D3DFORMAT format, D3DPOOL pool, std::uint32_t rowPadding = 0);
    ~IDirect3DTexture8() override;
    HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) const;
    // A counted reference to a level; INVALIDCALL past the last level.
    HRESULT GetSurfaceLevel(std::uint32_t level, IDirect3DSurface8** surface);
    HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags);
    HRESULT UnlockRect(std::uint32_t level);
    // The level without a reference (for backends).
    IDirect3DSurface8* Level(std::uint32_t level) const { return level < levels_.size() ? levels_[level] : nullptr; }

private:
    std::vector<IDirect3DSurface8*> levels_;
};

class IDirect3DCubeTexture8 final : public IDirect3DBaseTexture8 {
public:
    IDirect3DCubeTexture8(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                          D3DPOOL pool);
    ~IDirect3DCubeTexture8() override;
    HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) const;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level, IDirect3DSurface8** surface);
    IDirect3DSurface8* Face(std::uint32_t face, std::uint32_t level) const;

private:
    std::vector<IDirect3DSurface8*> faces_;  // face * levels + level
};

// Number of levels of a full chain for a width and height.
std::uint32_t FullChainLevels(std::uint32_t width, std::uint32_t height);

// The device: states, transforms, draws, resources and presentation.
class IDirect3DDevice8 : public IUnknown8 {
public:
    // --- Lifecycle and frame
    // D3D_OK, DEVICELOST while the device cannot be used, DEVICENOTRESET once Reset may be called.
    virtual HRESULT TestCooperativeLevel() = 0;
    // Re-creates the back buffer and depth buffer for the parameters (the count may be lowered) and
    // sets every state to its default. Every DEFAULT-pool resource made by the caller must be
    // released first, else INVALIDCALL.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Present(const RECT* source, const RECT* dest, WindowHandle override, const void* dirty) = 0;
    virtual HRESULT Clear(std::uint32_t count, const RECT* rects, std::uint32_t flags, std::uint32_t color, float z,
                          std::uint32_t stencil) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;

    // --- Render targets
    virtual HRESULT GetRenderTarget(IDirect3DSurface8** surface) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) = 0;
    virtual HRESULT SetRenderTarget(IDirect3DSurface8* color, IDirect3DSurface8* depth) = 0;

    // --- State
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) = 0;
    virtual HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t value) = 0;
    virtual HRESULT GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t* value) = 0;
    virtual HRESULT SetTexture(std::uint32_t stage, IDirect3DBaseTexture8* texture) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT SetLight(std::uint32_t index, const D3DLIGHT8* light) = 0;
    virtual HRESULT LightEnable(std::uint32_t index, std::int32_t enable) = 0;
    // Fixed-function shaders only: the handle is a flexible vertex format; 0 for pixel shaders.
    virtual HRESULT SetVertexShader(std::uint32_t handle) = 0;
    virtual HRESULT SetPixelShader(std::uint32_t handle) = 0;

    // --- Drawing
    virtual HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer8* buffer, std::uint32_t stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, std::uint32_t baseVertex) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::uint32_t minIndex, std::uint32_t vertexCount,
                                         std::uint32_t startIndex, std::uint32_t primitiveCount) = 0;

    // --- Resources
    virtual HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) = 0;
    virtual HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) = 0;
    virtual HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DCubeTexture8** texture) = 0;
    virtual HRESULT CreateImageSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                       IDirect3DSurface8** surface) = 0;
    virtual HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) = 0;
    // Copies rectangles (the whole source for null) to points of the destination (the same
    // places for null); formats must match.
    virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, std::uint32_t count,
                              IDirect3DSurface8* dest, const POINT* points) = 0;
};

// The Direct3D object: adapters, modes, capabilities, format checks and device creation.
class IDirect3D8 : public IUnknown8 {
public:
    virtual std::uint32_t GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                         D3DADAPTER_IDENTIFIER8* identifier) = 0;
    virtual std::uint32_t GetAdapterModeCount(std::uint32_t adapter) = 0;
    virtual HRESULT EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, std::int32_t windowed) = 0;
    virtual HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      std::uint32_t usage, D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                               std::int32_t windowed, D3DMULTISAMPLE_TYPE multiSample) = 0;
    virtual HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
    // May lower parameters->BackBufferCount when it fails for that reason.
    virtual HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, WindowHandle focusWindow,
                                 std::uint32_t behaviourFlags, D3DPRESENT_PARAMETERS* parameters,
                                 IDirect3DDevice8** device) = 0;
};

}  // namespace platform::d3d8
