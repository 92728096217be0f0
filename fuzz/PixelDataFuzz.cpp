// Fuzz target of pixel data as files and loaders meet it. Input that starts like a scene file is
// loaded as one (pixel data, palettes, textures and blit sources with their links), and every
// pixel data it holds is converted into each standard layout. Any other input describes an image
// directly: source and destination layouts, size, level count, flags, palette and pixel bytes,
// which go through the standard loader's conversion, the mipmap and bump builders and the DXT
// decoder. Nothing may crash, overrun, leak or leave engine objects behind.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/geometry/image/SgDXTDecompressor.h"
#include "engine/geometry/image/SgPixelConverter.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "fuzz/support/FuzzTarget.h"

namespace pixel_data_fuzz {

namespace {

SgPixelLayout Kind(std::uint32_t kind) {
    SgPixelLayout layout;
    layout.SetStandard(kind);
    return layout;
}

const SgPixelLayout kLayouts[] = {
    SgPixelLayout::RGB24,
    SgPixelLayout::RGBA32,
    SgPixelLayout::PAL8,
    SgPixelLayout::PALA8,
    SgPixelLayout::BUMP16,
    SgPixelLayout::BUMPLUMA32,
    SgPixelLayout::XRGB32,
    SgPixelLayout::ARGB32,
    SgPixelLayout::RGB565,
    SgPixelLayout::ARGB1555,
    SgPixelLayout::ARGB4444,
    SgPixelLayout::XBGR1555,
    SgPixelLayout::ABGR1555,
    Kind(SgPixelLayout::kDXT1),
    Kind(SgPixelLayout::kDXT3),
    Kind(SgPixelLayout::kDXT5),
    SgPixelLayout::FromMasks(0xFF0000, 0xFF00, 0xFF, 0, 24),
    SgPixelLayout::FromMasks(0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 32),
};
constexpr std::size_t kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];

class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t Byte() { return position_ < bytes_.size() ? bytes_[position_++] : 0; }
    std::span<const std::uint8_t> Rest() const { return bytes_.subspan(std::min(position_, bytes_.size())); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

void ConvertEverywhere(SgStandardImageLoader& loader, SgPixelData& source, SgPixelData* reuse, bool mipmaps) {
    for (const SgPixelLayout& layout : kLayouts) {
        loader.CanConvert(source.GetLayout(), layout);
        SgPointer<SgPixelData> result = loader.Convert(source, layout, reuse, mipmaps);
        if (result && !(result->GetLayout() == layout)) {
            std::abort();  // a conversion must deliver the layout asked for
        }
    }
    SgPixelConverter::BuildBumpMap(source);
    SgPixelConverter::BuildMipmaps(source, reuse);
}

void FuzzScene(SgStandardImageLoader& loader, std::span<const std::uint8_t> bytes) {
    SgStream stream;
    if (!stream.LoadFromMemory(bytes)) {
        return;
    }
    for (std::uint32_t i = 0; i < stream.GetTopObjectCount(); ++i) {
        SgObject* object = stream.GetTopObject(i);
        SgPixelData* data = SgDynamicCast<SgPixelData>(object);
        if (auto* texture = SgDynamicCast<SgSourceTexture>(object)) {
            texture->GetWidth();
            data = texture->GetPixelData();
        }
        if (data != nullptr) {
            ConvertEverywhere(loader, *data, nullptr, true);
        }
    }
}

void FuzzImage(SgStandardImageLoader& loader, std::span<const std::uint8_t> bytes) {
    Input in(bytes);
    const SgPixelLayout& source = kLayouts[in.Byte() % kLayoutCount];
    const std::uint32_t width = 1 + in.Byte() % 40;
    const std::uint32_t height = 1 + in.Byte() % 40;
    const std::uint8_t flags = in.Byte();
    const std::uint32_t levels = (flags & 1) != 0 ? SgPixelData::kFullChain : 1 + (flags >> 5) % 3;
    SgPointer<SgPixelData> data = SgPixelData::Create(width, height, source, levels);
    if (!data) {
        return;
    }
    if ((flags & 2) != 0) {
        SgPalette::Entry entries[SgPalette::kEntryCount];
        for (SgPalette::Entry& entry : entries) {
            entry = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
        }
        data->SetPalette(new SgPalette(entries, (flags & 4) != 0));
    }
    const std::span<const std::uint8_t> rest = in.Rest();
    std::span<std::uint8_t> pixels = data->GetPixels();
    for (std::size_t i = 0; i < pixels.size() && !rest.empty(); ++i) {
        pixels[i] = rest[i % rest.size()];
    }
    SgPointer<SgPixelData> reuse;
    if ((flags & 8) != 0) {
        reuse = SgPixelData::Create(width, height, kLayouts[(flags >> 4) % kLayoutCount],
                                    (flags & 16) != 0 ? SgPixelData::kFullChain : 1);
    }
    ConvertEverywhere(loader, *data, reuse, (flags & 64) != 0);
    SgDXTDecompressor().Decompress(*data);
}

}  // namespace

HALVORN_FUZZ_TARGET(PixelDataFuzz)(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        RegisterEngineClasses();
        SgSourceTexture::SetCreateRendererDataAtCreation(false);
        return true;
    }();
    (void)registered;
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    {
        SgPointer<SgStandardImageLoader> loader = new SgStandardImageLoader;
        const std::span<const std::uint8_t> bytes(data, size);
        constexpr std::string_view kScene = "Scenegraph";
        if (size >= kScene.size() && std::memcmp(data, kScene.data(), kScene.size()) == 0) {
            FuzzScene(*loader, bytes);
        } else {
            FuzzImage(*loader, bytes);
        }
    }
    if (SgRefObject::GetLiveObjectCount() != live) {
        std::abort();  // engine objects leaked or lost
    }
    return 0;
}

}  // namespace pixel_data_fuzz
