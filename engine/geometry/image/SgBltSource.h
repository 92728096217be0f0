#pragma once
// An image that renderers copy to the screen without texturing, named by a file or holding pixel
// data, with the renderer's own data for it. Every live blit source sits in one program-wide list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgPixelData.h"

class SgBltSource : public SgObject {
    SG_DECLARE_CLASS(SgBltSource, SgObject)

public:
    // What a renderer keeps for a blit source; owned by the blit source.
    class RendererData {
    public:
        virtual ~RendererData() = default;
        virtual std::uint32_t GetWidth() const = 0;
        virtual std::uint32_t GetHeight() const = 0;
    };

    // No file, no pixel data, no renderer data; joins the tail of the list.
    SgBltSource();
    // Frees both names, deletes the renderer data, leaves the list and releases the pixel data.
    ~SgBltSource() override;

    // The image file name, or null.
    const char* GetFileName() const { return fileName_ ? fileName_->c_str() : nullptr; }
    // Replaces the file name (null clears it) and resolves it inside the installation folder.
    void SetFileName(const char* name);
    // The path the image is read from; empty when the name names no file inside the installation
    // folder (or there is no name).
    const std::string& GetPlatformFileName() const { return platformFileName_; }
    SgPixelData* GetPixelData() const { return pixelData_.Get(); }
    void SetPixelData(SgPixelData* pixels) { pixelData_ = pixels; }

    // Asks every renderer of the program-wide list, from the head, to prepare the blit source;
    // stops at the first refusal. True when all accepted.
    bool CreateRendererData();
    RendererData* GetRendererData() const { return rendererData_.get(); }
    // Replaces (and deletes) the renderer data.
    void SetRendererData(std::unique_ptr<RendererData> data) { rendererData_ = std::move(data); }

    // From the renderer data when present, else level 0 of the pixel data, else 0.
    virtual std::uint32_t GetWidth() const;
    virtual std::uint32_t GetHeight() const;

    // The list of live blit sources, oldest first.
    static SgBltSource* GetListHead();
    SgBltSource* GetListNext() const { return next_; }

    // Record after the SgObject part: external file (u8); the file name (string) when set, else
    // has pixel data (u8) and, when set, the pixel data's link id.
    void LoadFromStream(SgStream& stream) override;
    // Resolves the pixel data link, then creates the renderer data.
    void LinkFromStream(SgStream& stream) override;
    // The SgObject part; without a file name, also the pixel data.
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObject test only.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines and "--- SgBltSource ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::optional<std::string> fileName_;
    std::string platformFileName_;
    SgPointer<SgPixelData> pixelData_;
    std::unique_ptr<RendererData> rendererData_;
    SgBltSource* previous_ = nullptr;
    SgBltSource* next_ = nullptr;
    bool hasPixelDataLink_ = false;
};
