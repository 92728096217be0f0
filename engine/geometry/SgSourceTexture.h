#pragma once
// A texture whose image comes from an image file or from pixel data held in memory.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/SgPointer.h"
#include "engine/geometry/SgPixelData.h"
#include "engine/geometry/SgTexture.h"

class SgSourceTexture : public SgTexture {
    SG_DECLARE_CLASS(SgSourceTexture, SgTexture)

public:
    SgSourceTexture() = default;

    // The image file name, or null for a texture made from pixel data.
    const char* GetFileName() const { return fileName_ ? fileName_->c_str() : nullptr; }
    void SetFileName(const char* name);

    SgPixelData* GetPixelData() const { return pixelData_.Get(); }
    void SetPixelData(SgPixelData* pixels) { pixelData_ = pixels; }
    // Releases the pixel data held in memory.
    void DestroyAppPixelData() { pixelData_ = nullptr; }

    // Stored and streamed only; 1 by default.
    std::uint8_t GetStaticFlag() const { return static_; }
    void SetStaticFlag(std::uint8_t flag) { static_ = flag; }

    // From the renderer data when there is some, else level 0 of the pixel data, else 0.
    std::uint32_t GetWidth() const override;
    std::uint32_t GetHeight() const override;

private:
    std::optional<std::string> fileName_;
    SgPointer<SgPixelData> pixelData_;
    std::uint8_t static_ = 1;
};
