#pragma once
// A texture whose image comes from an image file or from pixel data held in memory or stored in a
// scene file. Within one scene stream, every texture record naming the same image file gives the
// same texture object.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgTexture.h"

class SgSourceTexture : public SgTexture {
    SG_DECLARE_CLASS(SgSourceTexture, SgTexture)

public:
    // For streaming: no file, no pixel data, default preferences, static flag 1.
    SgSourceTexture();
    // Frees both names and releases the pixel data.
    ~SgSourceTexture() override;

    // A texture of the image file `fileName` with the preferences copied. While renderer data is
    // made at creation (the default), every renderer is asked to create its data for the texture;
    // when one refuses, the texture is released and the result is null.
    static SgPointer<SgSourceTexture> CreateFromFile(std::string_view fileName, const FormatPreferences& preferences);
    // The same for pixel data held in memory (a counted reference), without a file name.
    static SgPointer<SgSourceTexture> CreateFromPixelData(SgPixelData* pixelData, const FormatPreferences& preferences);

    // Whether textures ask the renderers for their data when created (on by default).
    static void SetCreateRendererDataAtCreation(bool create);
    static bool GetCreateRendererDataAtCreation();

    // The path an image file name resolves to inside the installation folder, or empty when it
    // names no file there. Names read from files are data names: "\" counts as "/", absolute
    // paths and ".." are refused, letter case may differ per path element. With a stream, names
    // are also looked for beside the scene file being read.
    static std::string ResolveImageFileName(std::string_view fileName, SgStream* stream);

    // The image file name as given or stored, or null for a texture made from pixel data.
    const char* GetFileName() const { return fileName_ ? fileName_->c_str() : nullptr; }
    // Replaces the file name (null clears it) and resolves it again.
    void SetFileName(const char* name);
    // The path the image is read from; empty when the name did not resolve to a file inside the
    // installation folder (or there is no name).
    const std::string& GetPlatformFileName() const { return platformFileName_; }

    SgPixelData* GetPixelData() const { return pixelData_.Get(); }
    void SetPixelData(SgPixelData* pixels) { pixelData_ = pixels; }
    // With a file name, reads the image through the current image loader, handing it the present
    // pixel data to refill; the result (null when the file cannot be read) becomes the pixel data.
    // Without a file name nothing happens.
    virtual void LoadPixelDataFromFile();
    // Releases the pixel data held in memory.
    virtual void DestroyAppPixelData() { pixelData_ = nullptr; }

    // Stored and streamed only; 1 by default.
    std::uint8_t GetStaticFlag() const { return static_; }
    void SetStaticFlag(std::uint8_t flag) { static_ = flag; }

    // From the renderer data when there is some, else level 0 of the pixel data, else 0.
    std::uint32_t GetWidth() const override;
    std::uint32_t GetHeight() const override;

    // --- Scene files ---------------------------------------------------------------------------
    // Create function of the class name "SgSourceTexture": a texture naming a file that an
    // earlier record of the same stream named hands out that earlier texture instead.
    static void CreateFromStream(SgStream& stream);
    // Record after the SgObjectNET part: external file (u8); the file name (string) when set, else
    // has pixel data (u8) and, when set, the pixel data's link id; then the pixel-layout, mipmap
    // and alpha preferences (u32 each) and the static flag (u8). Files older than 3.3.0.12 with
    // pixel-layout preference 4 are read as 5.
    void LoadFromStream(SgStream& stream) override;
    // Resolves the pixel data link (once, however often the shared texture is linked).
    void LinkFromStream(SgStream& stream) override;
    // Creates the renderer data when renderer data is made at creation and there is none yet
    // (once, however often the shared texture is visited).
    void PostLinkObject() override;
    // The SgObjectNET part; a texture without a file name also registers its pixel data.
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObjectNET test, both file names null or equal, both pixel data null or equal, equal
    // preferences and static flags.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObjectNET lines and "--- SgSourceTexture ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::optional<std::string> fileName_;
    std::string platformFileName_;
    SgPointer<SgPixelData> pixelData_;
    std::uint8_t static_ = 1;
    // While a scene file is read: whether the record still waits for its links and its post-link
    // step, whether it holds a pixel data link, and the earlier texture of the same file that it
    // stands for.
    bool linkPending_ = false;
    bool postLinkPending_ = false;
    bool hasPixelDataLink_ = false;
    SgPointer<SgSourceTexture> sharedWith_;
};
