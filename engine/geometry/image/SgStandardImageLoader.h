#pragma once
// The image loader of the running program: reads scene files, TGA, SGI, DDS and BMP images (and
// whatever readers are appended, such as JPEG), converts pixel data between layouts, decompresses
// DXT data and builds mipmaps and bump maps.

#include <list>
#include <memory>
#include <optional>

#include "engine/geometry/image/SgDXTDecompressor.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "engine/geometry/image/SgTexture.h"

class SgStandardImageLoader : public SgImageLoader {
public:
    // The readers, from the head of the list: scene file, TGA, SGI, DDS, BMP.
    SgStandardImageLoader();
    // Deletes the readers.
    ~SgStandardImageLoader() override;

    // See SgPixelConverter::CanConvert.
    bool CanConvert(const SgPixelLayout& source, const SgPixelLayout& destination) const override;
    // Pixel data of `source` in `destination`, or null:
    // 1. a compressed source of another kind is decompressed to RGBA32 first;
    // 2. with `makeMipmaps`, a single-level working image and a true-colour or bump destination,
    //    the mipmap chain is built (into `reuse` where it fits); a working image the builder does
    //    not take stays as it is;
    // 3. `reuse` with the destination layout (and with `makeMipmaps` at least 2 levels) is
    //    returned as it is when it is the working image, else filled by ConvertInto and returned
    //    when that succeeds;
    // 4. otherwise, for a bump destination the bump map is built from an RGB24 or RGBA32 working
    //    image, and new pixel data of the working image's size and level count in the
    //    destination layout is filled by ConvertInto.
    // Intermediate images are released before returning.
    SgPointer<SgPixelData> Convert(SgPixelData& source, const SgPixelLayout& destination, SgPixelData* reuse,
                                   bool makeMipmaps) override;
    // See SgPixelConverter::ConvertInto; `level` SgPixelConverter::kAllLevels converts all levels.
    virtual bool ConvertInto(SgPixelData& destination, const SgPixelData& source, std::uint32_t level);

    // The layout an image file should be kept in for a texture's preferences; "with alpha" means
    // that alpha is wanted and the alpha preference is not 0. Pixel-layout preference 0: PALA8
    // with alpha, else PAL8; 1: ABGR1555 with alpha, else XBGR1555; 2: RGBA32; 5: RGBA32 with
    // alpha, else RGB24; any other: none.
    virtual std::optional<SgPixelLayout> GetFileLayout(const SgTexture::FormatPreferences& preferences,
                                                       bool alphaWanted) const;
    // The layout a device texture should have for a texture's preferences. Preference 0: PALA8
    // when alpha is wanted, else PAL8. Without alpha: RGB565 for preferences 1 and 3, XRGB32 for
    // the others. With alpha: for preferences 1 and 3 ARGB1555 when the alpha preference is 1 and
    // ARGB4444 otherwise; ARGB32 for the others.
    virtual std::optional<SgPixelLayout> GetDeviceLayout(const SgTexture::FormatPreferences& preferences,
                                                         bool alphaWanted) const;

    // The readers from head to tail.
    std::vector<SgImageReader*> GetReaders() const override;
    // Adds a reader at the tail of the list (the game adds the JPEG reader this way); null is
    // refused.
    bool AppendReader(std::unique_ptr<SgImageReader> reader) override;
    // Adds a reader at the head of the list; null is ignored.
    void InsertReaderAtHead(std::unique_ptr<SgImageReader> reader);
    std::uint32_t GetReaderCount() const { return static_cast<std::uint32_t>(readers_.size()); }

private:
    SgDXTDecompressor decompressor_;
    std::list<std::unique_ptr<SgImageReader>> readers_;
};
