// Memory-backed resources shared by every backend, and the format size helpers.

#include <algorithm>

#include "platform/d3d8/D3D8.h"

namespace platform::d3d8 {

// Covers uncompressed formats only. Block-compressed and unknown formats return 0, which
// FormatPitch uses to spot an unusable format.
std::uint32_t FormatBytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_X8L8V8U8:
        case D3DFMT_Q8W8V8U8:
        case D3DFMT_V16U16:
        case D3DFMT_W11V11U10:
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8P8:
        case D3DFMT_A8L8:
        case D3DFMT_V8U8:
        case D3DFMT_L6V5U5:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
        case D3DFMT_D16:
        case D3DFMT_UYVY:
        case D3DFMT_YUY2:
            return 2;
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
        case D3DFMT_P8:
        case D3DFMT_L8:
        case D3DFMT_A4L4:
            return 1;
        default:
            return 0;
    }
}

// Gives the bytes per 4x4 block. A non-zero result is also how the other helpers tell that a
// format is block-compressed.
std::uint32_t FormatBlockBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_DXT1:
            return 8;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return 16;
        default:
            return 0;
    }
}

std::uint32_t FormatPitch(D3DFORMAT format, std::uint32_t width) {
    if (const std::uint32_t block = FormatBlockBytes(format)) {
        // Rounds up to whole 4-pixel blocks, and a width of 0 counts as 1. Example: DXT1 at width
        // 10 gives (10+3)/4 = 3 blocks × 8 = 24 bytes.
        return (std::max(width, 1u) + 3) / 4 * block;
    }
    // An unknown format gives a pitch of 0, whatever the width.
    return width * FormatBytesPerPixel(format);
}

std::uint32_t FormatRowCount(D3DFORMAT format, std::uint32_t height) {
    // For block formats this counts rows of blocks, rounded up: height 5 gives 2. Other formats
    // use one row per pixel row.
    return FormatBlockBytes(format) != 0 ? (std::max(height, 1u) + 3) / 4 : height;
}

// Adds up the vertex size: the position part chosen by the masked bits, then 12 for a normal, 4
// each for diffuse and specular, and 8 for each texture-coordinate set. Example: XYZ with a
// normal, diffuse and one set gives 12+12+4+8 = 36.
std::uint32_t FvfStride(std::uint32_t fvf) {
    std::uint32_t size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ:
            size = 12;
            break;
        case D3DFVF_XYZRHW:
            size = 16;
            break;
        case D3DFVF_XYZB1:
            size = 16;
            break;
        case D3DFVF_XYZB2:
            size = 20;
            break;
        case D3DFVF_XYZB3:
            size = 24;
            break;
        case 0x00C:
            size = 28;
            break;  // four blend weights
        case 0x00E:
            size = 32;
            break;  // five blend weights
        default:
            break;
    }
    if ((fvf & D3DFVF_NORMAL) != 0)
        size += 12;
    if ((fvf & D3DFVF_DIFFUSE) != 0)
        size += 4;
    if ((fvf & D3DFVF_SPECULAR) != 0)
        size += 4;
    size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    return size;
}

// Counts how many times the larger side halves before reaching 1, plus the top level. 256x64 gives
// 9 levels, and a side of 5 gives 5, 2, 1, so 3 levels.
std::uint32_t FullChainLevels(std::uint32_t width, std::uint32_t height) {
    std::uint32_t levels = 1;
    for (std::uint32_t side = std::max(width, height); side > 1; side >>= 1) {
        ++levels;
    }
    return levels;
}

// The observer is told while the object is still intact, so it can drop anything it holds for this
// resource.
Resource::~Resource() {
    if (observer_ != nullptr) {
        observer_->OnResourceDestroyed(*this);
    }
}

// The revision is bumped before the observer is called, so the observer already sees the new
// revision.
void Resource::NoteChanged() {
    ++revision_;
    if (observer_ != nullptr) {
        observer_->OnResourceChanged(*this);
    }
}

// Only one lock can be held at a time. Passing offset 0 and size 0 locks the whole buffer.
HRESULT BufferResource::Lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** data, std::uint32_t flags) {
    NoteCall("Lock");
    if (data == nullptr || locked_) {
        return D3DERR_INVALIDCALL;
    }
    if (offset == 0 && size == 0) {
        size = GetSize();
    }
    // Written as size > total - offset so that a huge offset plus size cannot wrap around and slip
    // past the check; the offset is checked first, so the subtraction never underflows.
    if (offset > bytes_.size() || size > bytes_.size() - offset) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = true;
    // Remembered so that Unlock can skip the change notification when the caller only read the
    // data.
    readOnlyLock_ = (flags & D3DLOCK_READONLY) != 0;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferResource::Unlock() {
    NoteCall("Unlock");
    if (!locked_) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    if (!readOnlyLock_) {
        NoteChanged();
    }
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer8::GetDesc(D3DVERTEXBUFFER_DESC* desc) const {
    NoteCall("GetDesc");
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, GetUsage(), GetPool(), GetSize(), fvf_};
    return D3D_OK;
}

HRESULT IDirect3DIndexBuffer8::GetDesc(D3DINDEXBUFFER_DESC* desc) const {
    NoteCall("GetDesc");
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DINDEXBUFFER_DESC{format_, D3DRTYPE_INDEXBUFFER, GetUsage(), GetPool(), GetSize()};
    return D3D_OK;
}

namespace {

// Row padding applies only to uncompressed formats of known size. Block formats, and formats whose
// pitch is 0, keep their tight pitch.
std::uint32_t PaddedPitch(D3DFORMAT format, std::uint32_t width, std::uint32_t rowPadding) {
    const std::uint32_t pitch = FormatPitch(format, width);
    return pitch != 0 && FormatBlockBytes(format) == 0 ? pitch + rowPadding : pitch;
}

}  // namespace

// size_ is the pitch times the row count. The storage itself is not allocated here; Shadow
// allocates it when first needed.
IDirect3DSurface8::IDirect3DSurface8(std::uint32_t width, std::uint32_t height, D3DFORMAT format, std::uint32_t usage,
                                     D3DPOOL pool, IDirect3DBaseTexture8* container, std::uint32_t rowPadding)
    : Resource(D3DRTYPE_SURFACE, pool, usage),
      width_(width),
      height_(height),
      format_(format),
      pitch_(PaddedPitch(format, width, rowPadding)),
      size_(static_cast<std::size_t>(pitch_) * FormatRowCount(format, height)),
      container_(container) {}

// Allocates lazily and resizes whenever the buffer does not match size_, so a surface that is
// never locked never holds the bytes.
std::uint8_t* IDirect3DSurface8::Shadow() const {
    if (bytes_.size() != size_) {
        bytes_.resize(size_);
    }
    return bytes_.data();
}

// A surface with a container shares the container's reference count. Holding a level therefore
// keeps its whole texture alive.
std::uint32_t IDirect3DSurface8::AddRef() { return container_ != nullptr ? container_->AddRef() : IUnknown8::AddRef(); }

std::uint32_t IDirect3DSurface8::Release() {
    return container_ != nullptr ? container_->Release() : IUnknown8::Release();
}

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc) const {
    NoteCall("GetDesc");
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{
        format_, D3DRTYPE_SURFACE, GetUsage(), GetPool(), static_cast<std::uint32_t>(size_), D3DMULTISAMPLE_NONE,
        width_,  height_};
    return D3D_OK;
}

HRESULT IDirect3DSurface8::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) {
    NoteCall("LockRect");
    // A surface whose size is 0, such as one in an unknown format, cannot be locked.
    if (locked == nullptr || locked_ || size_ == 0) {
        return D3DERR_INVALIDCALL;
    }
    std::size_t offset = 0;
    if (rect != nullptr) {
        // right and bottom are exclusive and must lie within the surface, so an empty or inverted
        // rectangle is rejected.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
            static_cast<std::uint32_t>(rect->right) > width_ || static_cast<std::uint32_t>(rect->bottom) > height_) {
            return D3DERR_INVALIDCALL;
        }
        if (FormatBlockBytes(format_) != 0) {
            // Block formats address whole blocks. Example: DXT5 with top 4 and left 8 gives 1 ×
            // pitch + 2 × 16.
            offset = static_cast<std::size_t>(rect->top / 4) * pitch_ + rect->left / 4 * FormatBlockBytes(format_);
        } else {
            offset = static_cast<std::size_t>(rect->top) * pitch_ + rect->left * FormatBytesPerPixel(format_);
        }
    }
    BeforeLock();
    locked_ = true;
    readOnlyLock_ = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<std::int32_t>(pitch_);
    // The pointer goes into the shadow copy; Shadow allocates it on the first lock.
    locked->pBits = Shadow() + offset;
    return D3D_OK;
}

HRESULT IDirect3DSurface8::UnlockRect() {
    NoteCall("UnlockRect");
    if (!locked_) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    // Only a writable unlock counts as a change. It notifies this surface's observer and then
    // tells the owning texture that a level changed.
    if (!readOnlyLock_) {
        NoteChanged();
        if (container_ != nullptr) {
            container_->LevelChanged();
        }
    }
    return D3D_OK;
}

IDirect3DTexture8::IDirect3DTexture8(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                     std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, std::uint32_t rowPadding)
    : IDirect3DBaseTexture8(D3DRTYPE_TEXTURE, 0, usage, format, pool) {
    const std::uint32_t full = FullChainLevels(width, height);
    // A request of 0 levels means the full chain, and larger requests are clamped to it. Example:
    // 64x32 asking for 10 levels gets 7.
    levelCount_ = levels == 0 ? full : std::min(levels, full);
    for (std::uint32_t l = 0; l < levelCount_; ++l) {
        // Each level halves both sides and never goes below 1: level 6 of a 64x32 texture is 1x1.
        levels_.push_back(new IDirect3DSurface8(std::max(width >> l, 1u), std::max(height >> l, 1u), format, usage,
                                                pool, this, rowPadding));
    }
}

IDirect3DTexture8::~IDirect3DTexture8() {
    for (IDirect3DSurface8* level : levels_) {
        // Levels are destroyed through DestroyOwned, not Release, because Release on a level
        // forwards to this texture.
        level->DestroyOwned();
    }
}

HRESULT IDirect3DTexture8::GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) const {
    return level < levels_.size() ? levels_[level]->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DTexture8::GetSurfaceLevel(std::uint32_t level, IDirect3DSurface8** surface) {
    NoteCall("GetSurfaceLevel");
    if (surface == nullptr || level >= levels_.size()) {
        return D3DERR_INVALIDCALL;
    }
    levels_[level]->AddRef();
    *surface = levels_[level];
    return D3D_OK;
}

HRESULT IDirect3DTexture8::LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                                    std::uint32_t flags) {
    return level < levels_.size() ? levels_[level]->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DTexture8::UnlockRect(std::uint32_t level) {
    return level < levels_.size() ? levels_[level]->UnlockRect() : D3DERR_INVALIDCALL;
}

IDirect3DCubeTexture8::IDirect3DCubeTexture8(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                             D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture8(D3DRTYPE_CUBETEXTURE, 0, usage, format, pool) {
    const std::uint32_t full = FullChainLevels(edge, edge);
    levelCount_ = levels == 0 ? full : std::min(levels, full);
    // Surfaces are stored face by face, each face holding all its levels, and Face depends on that
    // order.
    for (std::uint32_t f = 0; f < 6; ++f) {
        for (std::uint32_t l = 0; l < levelCount_; ++l) {
            const std::uint32_t side = std::max(edge >> l, 1u);
            faces_.push_back(new IDirect3DSurface8(side, side, format, usage, pool, this));
        }
    }
}

IDirect3DCubeTexture8::~IDirect3DCubeTexture8() {
    for (IDirect3DSurface8* face : faces_) {
        face->DestroyOwned();
    }
}

IDirect3DSurface8* IDirect3DCubeTexture8::Face(std::uint32_t face, std::uint32_t level) const {
    // The index is face × levelCount_ + level. With 3 levels, face 2 at level 1 is entry 7.
    // Out-of-range arguments give null.
    return face < 6 && level < levelCount_ ? faces_[face * levelCount_ + level] : nullptr;
}

HRESULT IDirect3DCubeTexture8::GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) const {
    // Every face has the same size at a given level, so face 0 stands for all six.
    IDirect3DSurface8* surface = Face(0, level);
    return surface != nullptr ? surface->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DCubeTexture8::GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level,
                                                 IDirect3DSurface8** surface) {
    NoteCall("GetCubeMapSurface");
    // Face range-checks both arguments, so a bad face or level ends up as null and is rejected
    // below.
    IDirect3DSurface8* found = Face(face, level);
    if (surface == nullptr || found == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    found->AddRef();
    *surface = found;
    return D3D_OK;
}

}  // namespace platform::d3d8
