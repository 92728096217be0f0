#pragma once
// The renderer data of a source texture (an image file or pixel data): a managed device texture in
// the format the renderer chose, filled level by level from the converted pixels, and copied again
// when the pixels or their palette change.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/dx8/SgDX8TextureData.h"
#include "engine/geometry/image/SgPalette.h"
#include "engine/geometry/image/SgPixelData.h"

class SgSourceTexture;

class SgDX8SourceTextureData : public SgDX8TextureData {
public:
    // Makes the data of `texture`, chooses its format, creates and fills its device texture and
    // appends it to the texture's renderer data. Pixels that cannot be read, sides that are not
    // powers of two and pixels without a suitable format take the renderer's 4 x 4 white default
    // instead (traced). The data is made even when its device texture cannot be (it then has
    // none); null only when not even the default texture exists.
    static SgDX8SourceTextureData* Create(SgSourceTexture* texture, SgDX8Renderer* renderer);

    ~SgDX8SourceTextureData() override;

    bool HasD3DTexture() const override { return d3dTexture_ != nullptr; }
    platform::d3d8::IDirect3DBaseTexture8* GetD3DBaseTexture() const override { return d3dTexture_; }
    SgDX8SourceTextureData* GetAsSourceData() override { return this; }
    platform::d3d8::IDirect3DTexture8* GetD3DTexture2D() const { return d3dTexture_; }
    SgPalette* GetPalette() const { return palette_.Get(); }
    bool HasMipmaps() const { return mipmap_; }
    std::uint32_t GetTotalSize() const { return totalSize_; }

    // Copies the texture's own pixels again when their revision or their palette (another object
    // or another revision) changed since the last copy, into the same device texture; makes the
    // device texture when there is none yet. A texture made from a file is never updated.
    virtual void Update();

    // Copies every level of `pixels` (in this data's format) into `texture`: row by row when the
    // locked pitch differs from the row size, else as one block; never more rows or bytes than the
    // surface holds. False (traced) when a level cannot be reached or locked.
    static bool CopyLevels(platform::d3d8::IDirect3DTexture8* texture, const SgPixelData& pixels, const char* owner);

protected:
    SgDX8SourceTextureData(SgSourceTexture* texture, SgDX8Renderer* renderer);
    // Creates the device texture for the converted pixels; false (traced) on failure.
    bool CreateSurf(const SgPixelData& pixels);
    // Copies the converted pixels into the device texture; on failure the texture is released.
    bool CopyDataToSurface(const SgPixelData& pixels);
    // Takes the palette of `pixels`; true when it is another object or another revision.
    bool TakePalette(const SgPixelData& pixels);

    bool mipmap_ = false;
    std::uint32_t totalSize_ = 0;
    SgPointer<SgPalette> palette_;
    std::uint32_t paletteRevision_ = 0;
    platform::d3d8::IDirect3DTexture8* d3dTexture_ = nullptr;  // counted
    std::uint32_t pixelRevision_ = 0;
    bool usesReplacement_ = false;
};
