#pragma once
// Base of every texture a texturing property or texture effect can show: three format preferences
// for the renderer, the renderer's own data for the texture, and membership in the program-wide
// list of live textures.

#include <cstdint>
#include <memory>

#include "engine/core/object/SgObjectNET.h"

class SgTexture : public SgObjectNET {
    SG_DECLARE_CLASS(SgTexture, SgObjectNET)

public:
    // What a renderer keeps for a texture (device surfaces and the like); owned by the texture.
    class RendererData {
    public:
        virtual ~RendererData() = default;
        virtual std::uint32_t GetWidth() const = 0;
        virtual std::uint32_t GetHeight() const = 0;
    };

    // Pixel-layout preference: 0 palettised, 1 16-bit, 2 32-bit, 3 treated as 16-bit, 5 the
    // image's own depth. Alpha preference: 0 none, 1 one-bit alpha in 16-bit layouts, other values
    // four-bit alpha. The mipmap preference belongs to the renderer.
    static constexpr std::uint32_t kDefaultPixelLayout = 5;
    static constexpr std::uint32_t kDefaultMipmap = 2;
    static constexpr std::uint32_t kDefaultAlpha = 3;

    // The three format preferences together, as callers hand them to the create functions.
    struct FormatPreferences {
        std::uint32_t pixelLayout = kDefaultPixelLayout;
        std::uint32_t mipmap = kDefaultMipmap;
        std::uint32_t alpha = kDefaultAlpha;
        bool operator==(const FormatPreferences&) const = default;
    };

    // Links the texture at the tail of the list of live textures.
    SgTexture();
    // Deletes the renderer data and unlinks the texture.
    ~SgTexture() override;

    // Size in pixels; 0 when unknown.
    virtual std::uint32_t GetWidth() const = 0;
    virtual std::uint32_t GetHeight() const = 0;

    std::uint32_t GetPixelLayoutPreference() const { return pixelLayout_; }
    std::uint32_t GetMipmapPreference() const { return mipmap_; }
    std::uint32_t GetAlphaPreference() const { return alpha_; }
    void SetPreferences(std::uint32_t pixelLayout, std::uint32_t mipmap, std::uint32_t alpha) {
        pixelLayout_ = pixelLayout;
        mipmap_ = mipmap;
        alpha_ = alpha;
    }
    FormatPreferences GetPreferences() const { return {pixelLayout_, mipmap_, alpha_}; }
    void SetPreferences(const FormatPreferences& preferences) {
        SetPreferences(preferences.pixelLayout, preferences.mipmap, preferences.alpha);
    }

    RendererData* GetRendererData() const { return rendererData_.get(); }
    // Replaces (and deletes) the renderer data.
    void SetRendererData(std::unique_ptr<RendererData> data) { rendererData_ = std::move(data); }

    // The list of live textures, oldest first: for (SgTexture* t = GetListHead(); t; t = t->GetListNext()).
    static SgTexture* GetListHead();
    SgTexture* GetListNext() const { return next_; }

private:
    std::uint32_t pixelLayout_ = kDefaultPixelLayout;
    std::uint32_t mipmap_ = kDefaultMipmap;
    std::uint32_t alpha_ = kDefaultAlpha;
    std::unique_ptr<RendererData> rendererData_;
    SgTexture* previous_ = nullptr;
    SgTexture* next_ = nullptr;
};

// The program-wide default format preferences (5, 2, 3 at start) that the texturing property's
// constructors hand to the texture create functions.
extern SgTexture::FormatPreferences SgTextureDefaultPrefs;
