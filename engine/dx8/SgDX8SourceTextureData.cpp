/*
 * Makes and updates the renderer data of a source texture. Create takes the texture's own pixels
 * or reads its file, picks the closest texture format for power-of-two pixels, and falls back to
 * the table's white default when there are no pixels, they are not a power of two, no format is
 * found or conversion fails; it then converts, creates a managed Direct3D texture, copies every
 * level, records the palette and revision, and appends the data to the texture. Update later
 * reconverts and recopies when the texture's own pixels or palette change. CopyLevels is the level
 * copy, naming its owner in the traces.
 */
#include "engine/dx8/SgDX8SourceTextureData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/dx8/SgDX8ErrorName.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8TextureFormatTable.h"
#include "engine/dx8/SgDX8Trace.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/trace/TGTrace.h"

using namespace platform::d3d8;

namespace {

// Zero is not a power of two.
bool IsPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// `format` must take an int and then a string: the level and the error name.
void TraceLevelResult(const char* format, std::uint32_t level, HRESULT result) {
    char text[256];
    std::snprintf(text, sizeof text, format, static_cast<int>(level), GetD3DErrorName(result));
    SgDX8Trace(text);
}

// Mipmap preference 1 asks for levels, 2 leaves it to the renderer (which makes them).
bool WantsMipmaps(std::uint32_t preference) { return preference == 1 || preference == 2; }

}  // namespace

SgDX8SourceTextureData::SgDX8SourceTextureData(SgSourceTexture* texture, SgDX8Renderer* renderer)
    : SgDX8TextureData(texture, renderer) {}

// Releases the one reference this data holds on the Direct3D texture.
SgDX8SourceTextureData::~SgDX8SourceTextureData() {
    if (d3dTexture_ != nullptr) {
        d3dTexture_->Release();
    }
}

// Returns the new data, already appended to the texture; null when texture or renderer is null, or
// when the default texture or its entry is missing.
SgDX8SourceTextureData* SgDX8SourceTextureData::Create(SgSourceTexture* texture, SgDX8Renderer* renderer) {
    if (texture == nullptr || renderer == nullptr) {
        return nullptr;
    }
    const SgDX8TextureFormatTable& table = renderer->GetTextureFormats();
    SgImageLoader* loader = SgImageLoader::GetCurrent();

    // The pixels: the texture's own, else its file's.
    SgPointer<SgPixelData> pixels = texture->GetPixelData();
    if (pixels == nullptr && texture->GetFileName() != nullptr) {
        // The file is read only when a platform file name is given; otherwise the pixels stay null
        // and the default is used.
        if (!texture->GetPlatformFileName().empty()) {
            pixels = loader->ReadFile(texture->GetPlatformFileName(), nullptr);
        }
        if (pixels == nullptr) {
            TGTRACE(TGASSETMANAGER, "SgDX8SourceTextureData: cannot read \"%s\"; the white default is used\n",
                    texture->GetFileName());
        }
    }

    std::int32_t entry = SgDX8TextureFormatTable::kNone;
    // Both sides must be powers of two, e.g. 256x64 passes and 100x64 falls back to the default.
    if (pixels != nullptr && IsPowerOfTwo(pixels->GetWidth()) && IsPowerOfTwo(pixels->GetHeight())) {
        entry = table.FindClosestPixelFormat(texture->GetPreferences(), SgDX8TextureFormatTable::kTexture,
                                             pixels->GetLayout());
    } else if (pixels != nullptr) {
        TGTRACE(TGASSETMANAGER, "SgDX8SourceTextureData: %ux%u is not a power of two; the white default is used\n",
                pixels->GetWidth(), pixels->GetHeight());
    }
    bool mipmap = WantsMipmaps(texture->GetMipmapPreference());
    bool replacement = false;
    // The default is used without mipmaps and marked as a replacement, so that Update keeps it
    // instead of converting the texture's pixels.
    if (entry == SgDX8TextureFormatTable::kNone) {
        entry = table.GetDefaultEntry(SgDX8TextureFormatTable::kTexture);
        pixels = table.GetDefaultTexture(SgDX8TextureFormatTable::kTexture);
        mipmap = false;
        replacement = true;
        if (pixels == nullptr || entry == SgDX8TextureFormatTable::kNone) {
            return nullptr;
        }
    }
    const SgDX8PixelFormat& format = *table.Get(SgDX8TextureFormatTable::kTexture, static_cast<std::uint32_t>(entry));

    // Converted to the chosen format's layout, with mipmap levels made when wanted.
    SgPointer<SgPixelData> converted = loader->Convert(*pixels, format.GetLayout(), nullptr, mipmap);
    // When the texture's own pixels cannot be converted, the default pixels are used unconverted,
    // as they stand.
    if (converted == nullptr && !replacement) {
        TGTRACE(TGASSETMANAGER, "SgDX8SourceTextureData: the pixels cannot be converted; the white default is used\n");
        entry = table.GetDefaultEntry(SgDX8TextureFormatTable::kTexture);
        pixels = table.GetDefaultTexture(SgDX8TextureFormatTable::kTexture);
        if (pixels == nullptr || entry == SgDX8TextureFormatTable::kNone) {
            return nullptr;
        }
        mipmap = false;
        replacement = true;
        converted = pixels;
    }
    // Reached when the default pixels also failed to convert.
    if (converted == nullptr) {
        return nullptr;
    }
    // Looked up again, since the entry may have changed to the default above.
    const SgDX8PixelFormat& chosen = *table.Get(SgDX8TextureFormatTable::kTexture, static_cast<std::uint32_t>(entry));

    auto data = std::unique_ptr<SgDX8SourceTextureData>(new SgDX8SourceTextureData(texture, renderer));
    data->SetFormat(chosen, converted->GetWidth(), converted->GetHeight(), converted->GetLevelCount());
    data->mipmap_ = mipmap;
    data->usesReplacement_ = replacement;
    data->totalSize_ = converted->GetTotalSize();
    // A failed texture creation still leaves the data appended with no Direct3D texture; for a
    // texture with its own pixels, Update tries to create it again.
    if (data->CreateSurf(*converted)) {
        data->CopyDataToSurface(*converted);
    }
    data->TakePalette(*converted);
    // The revision of the texture's own pixels, 0 when they came from a file or did not exist;
    // Update compares against it.
    data->pixelRevision_ = texture->GetPixelData() != nullptr ? texture->GetPixelData()->GetRevision() : 0;
    SgDX8SourceTextureData* result = data.get();
    // The texture now owns the data; the returned pointer stays valid while the data stays
    // attached.
    SgDX8RendererData::Append(*texture, std::move(data));
    return result;
}

// One texture of the pixels' size and level count, usage 0, in the managed pool and the chosen
// format. It is called only while d3dTexture_ is null, since an existing texture is not released
// here.
bool SgDX8SourceTextureData::CreateSurf(const SgPixelData& pixels) {
    IDirect3DDevice8* device = renderer_->GetDevice();
    IDirect3DTexture8* created = nullptr;
    const HRESULT result = device->CreateTexture(pixels.GetWidth(), pixels.GetHeight(), pixels.GetLevelCount(), 0,
                                                 pixelFormat_.GetD3DFormat(), D3DPOOL_MANAGED, &created);
    if (Failed(result) || created == nullptr) {
        SgDX8TraceResult("SgDX8SourceTextureData::CreateSurf> Failed CreateImageSurface - %s", result);
        return false;
    }
    d3dTexture_ = created;
    return true;
}

bool SgDX8SourceTextureData::CopyDataToSurface(const SgPixelData& pixels) {
    if (d3dTexture_ == nullptr) {
        return false;
    }
    if (!CopyLevels(d3dTexture_, pixels, "SgDX8SourceTextureData")) {
        // On a failed copy the texture is released and the field is nulled, so Update makes it
        // again on a later call.
        d3dTexture_->Release();
        d3dTexture_ = nullptr;
        return false;
    }
    return true;
}

// Copies the levels both the pixels and the texture hold. The `%%` in each message survives the
// first snprintf as `%`, so the traced text can be filled with the level and error name.
bool SgDX8SourceTextureData::CopyLevels(IDirect3DTexture8* texture, const SgPixelData& pixels, const char* owner) {
    char format[160];
    const bool compressed = pixels.GetLayout().IsCompressed();
    const std::uint32_t levels = std::min(pixels.GetLevelCount(), texture->GetLevelCount());
    for (std::uint32_t level = 0; level < levels; ++level) {
        IDirect3DSurface8* surface = nullptr;
        HRESULT result = texture->GetSurfaceLevel(level, &surface);
        if (Failed(result) || surface == nullptr) {
            std::snprintf(format, sizeof format, "%s::CopyDataToSurface> Failed GetSurfaceLevel (%%d)- %%s", owner);
            TraceLevelResult(format, level, result);
            return false;
        }
        D3DSURFACE_DESC desc;
        result = surface->GetDesc(&desc);
        if (Failed(result)) {
            std::snprintf(format, sizeof format, "%s::CopyDataToSurface> Failed GetDesc - %%s", owner);
            SgDX8TraceResult(format, result);
            surface->Release();
            return false;
        }
        D3DLOCKED_RECT locked;
        result = surface->LockRect(&locked, nullptr, 0);
        if (Failed(result)) {
            std::snprintf(format, sizeof format, "%s::CopyDataToSurface> Failed LockRect - %%s", owner);
            SgDX8TraceResult(format, result);
            surface->Release();
            return false;
        }
        const std::span<const std::uint8_t> source = pixels.GetLevelPixels(level);
        auto* destination = static_cast<std::uint8_t*>(locked.pBits);
        const std::uint32_t rowSize = pixels.GetWidth(level) * pixels.GetBytesPerPixel();
        const auto pitch = static_cast<std::uint32_t>(locked.Pitch);
        // Example: width 10 at 2 bytes per pixel gives rowSize 20; with pitch 32, 20 bytes are
        // copied per row at 32-byte steps, and copying stops when the level's bytes run out.
        if (pitch != rowSize && !compressed) {
            // Rows one by one, never past the surface's rows or the level's bytes.
            const std::uint32_t rows = std::min(pixels.GetHeight(level), desc.Height);
            const std::uint32_t bytes = std::min(rowSize, pitch);
            for (std::uint32_t row = 0; row < rows; ++row) {
                const std::size_t from = static_cast<std::size_t>(row) * rowSize;
                if (from + bytes > source.size()) {
                    break;
                }
                std::memcpy(destination + static_cast<std::size_t>(row) * pitch, source.data() + from, bytes);
            }
        } else {
            // With matching pitch, or compressed data, the level is copied in one block capped by
            // both the source's size and the surface's.
            std::memcpy(destination, source.data(), std::min<std::size_t>(source.size(), desc.Size));
        }
        surface->UnlockRect();
        surface->Release();
    }
    return true;
}

// True when the palette object or its revision changed; false when they are the same, including
// both null.
bool SgDX8SourceTextureData::TakePalette(const SgPixelData& pixels) {
    SgPalette* palette = pixels.GetPalette();
    if (palette == palette_.Get() && (palette == nullptr || palette->GetRevision() == paletteRevision_)) {
        return false;
    }
    palette_ = palette;
    paletteRevision_ = palette != nullptr ? palette->GetRevision() : 0;
    return true;
}

void SgDX8SourceTextureData::Update() {
    auto* texture = static_cast<SgSourceTexture*>(texture_);
    SgPixelData* pixels = texture->GetPixelData();
    if (pixels == nullptr) {
        return;  // made from a file: its pixels never change
    }
    const bool paletteChanged = TakePalette(*pixels);
    // Nothing to do while the texture exists, the palette is unchanged and the pixels' revision
    // matches.
    if (d3dTexture_ != nullptr && !paletteChanged && pixels->GetRevision() == pixelRevision_) {
        return;
    }
    pixelRevision_ = pixels->GetRevision();
    if (usesReplacement_) {
        // The pixels had no format of their own; the white default stays.
        if (d3dTexture_ == nullptr) {
            SgPixelData* white = renderer_->GetTextureFormats().GetDefaultTexture(SgDX8TextureFormatTable::kTexture);
            if (white != nullptr && CreateSurf(*white)) {
                CopyDataToSurface(*white);
            }
        }
        return;
    }
    SgPointer<SgPixelData> converted =
        SgImageLoader::GetCurrent()->Convert(*pixels, pixelFormat_.GetLayout(), nullptr, mipmap_);
    if (converted == nullptr) {
        return;
    }
    // levels_ is refreshed only when a new texture is made; an existing one keeps its level count.
    if (d3dTexture_ == nullptr) {
        if (!CreateSurf(*converted)) {
            return;
        }
        levels_ = converted->GetLevelCount();
    }
    CopyDataToSurface(*converted);
}
