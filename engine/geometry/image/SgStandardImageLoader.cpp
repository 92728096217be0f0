/*
 * Implements the standard image loader. The constructor fills the owned reader list, and
 * GetReaders hands out raw pointers into it that stay valid while the loader keeps those readers.
 * Convert takes a source image through decompression, mipmap building, reuse of the caller's pixel
 * data and bump-map building, then does a final conversion. The two layout lookups map a texture's
 * preferences to file and device pixel layouts. The pixel work itself is delegated to
 * SgPixelConverter, and DXT decoding to the decompressor member.
 */
#include "engine/geometry/image/SgStandardImageLoader.h"

#include "engine/geometry/image/SgBMPReader.h"
#include "engine/geometry/image/SgDDSReader.h"
#include "engine/geometry/image/SgImageReader.h"
#include "engine/geometry/image/SgPixelConverter.h"
#include "engine/geometry/image/SgSGIReader.h"
#include "engine/geometry/image/SgSceneImageReader.h"
#include "engine/geometry/image/SgTGAReader.h"

namespace {

// Only these destination kinds get a mipmap chain in Convert; any other kind gets none.
bool IsTrueColorOrBump(const SgPixelLayout& layout) {
    switch (layout.GetKind()) {
        case SgPixelLayout::kTrueColor:
        case SgPixelLayout::kTrueColorAlpha:
        case SgPixelLayout::kBump:
        case SgPixelLayout::kBumpLuma:
            return true;
        default:
            return false;
    }
}

}  // namespace

SgStandardImageLoader::SgStandardImageLoader() {
    // Each is put at the head, so the list reads scene file, TGA, SGI, DDS, BMP.
    InsertReaderAtHead(std::make_unique<SgBMPReader>());
    InsertReaderAtHead(std::make_unique<SgDDSReader>());
    InsertReaderAtHead(std::make_unique<SgSGIReader>());
    InsertReaderAtHead(std::make_unique<SgTGAReader>());
    InsertReaderAtHead(std::make_unique<SgSceneImageReader>());
}

SgStandardImageLoader::~SgStandardImageLoader() = default;

std::vector<SgImageReader*> SgStandardImageLoader::GetReaders() const {
    std::vector<SgImageReader*> readers;
    readers.reserve(readers_.size());
    for (const std::unique_ptr<SgImageReader>& reader : readers_) {
        readers.push_back(reader.get());
    }
    return readers;
}

bool SgStandardImageLoader::AppendReader(std::unique_ptr<SgImageReader> reader) {
    if (!reader) {
        return false;
    }
    readers_.push_back(std::move(reader));
    return true;
}

void SgStandardImageLoader::InsertReaderAtHead(std::unique_ptr<SgImageReader> reader) {
    if (reader) {
        readers_.push_front(std::move(reader));
    }
}

bool SgStandardImageLoader::CanConvert(const SgPixelLayout& source, const SgPixelLayout& destination) const {
    return SgPixelConverter::CanConvert(source, destination);
}

bool SgStandardImageLoader::ConvertInto(SgPixelData& destination, const SgPixelData& source, std::uint32_t level) {
    return SgPixelConverter::ConvertInto(destination, source, level);
}

SgPointer<SgPixelData> SgStandardImageLoader::Convert(SgPixelData& source, const SgPixelLayout& destination,
                                                      SgPixelData* reuse, bool makeMipmaps) {
    // The working image; intermediate images are held in `made` and go when the call ends. The
    // source itself is not held, so a caller's object is never released here.
    SgPixelData* working = &source;
    SgPointer<SgPixelData> made;
    // Assigning `made` releases the previous intermediate image, so at most one intermediate is
    // held at a time, and `working` always points either at the source or at the image in `made`.
    const auto work = [&](SgPointer<SgPixelData> next) {
        made = std::move(next);
        working = made.Get();
    };

    // A compressed source whose destination is of the same kind is not decompressed and reaches
    // the later steps still compressed.
    if (source.GetLayout().IsCompressed() && source.GetLayout().GetKind() != destination.GetKind()) {
        work(decompressor_.Decompress(source));
        // A failed decompression ends the call with null, because every later step reads
        // `working`.
        if (working == nullptr) {
            return nullptr;
        }
    }
    // An image that already has 2 levels or more keeps its own levels, and no chain is built over
    // them.
    if (makeMipmaps && working->GetLevelCount() < 2 && IsTrueColorOrBump(destination)) {
        // A working image the builder does not take goes on without mipmaps.
        if (SgPointer<SgPixelData> chain = SgPixelConverter::BuildMipmaps(*working, reuse)) {
            work(std::move(chain));
        }
    }
    // The level check keeps a single-level `reuse` from being returned when a chain was asked for.
    if (reuse != nullptr && reuse->GetLayout() == destination && (!makeMipmaps || reuse->GetLevelCount() >= 2)) {
        // This holds when the builder made the chain inside `reuse`, or when `reuse` is the source
        // itself; then no copy is needed.
        if (reuse == working) {
            return reuse;
        }
        // A failed ConvertInto into `reuse` does not end the call; it falls through to making new
        // pixel data.
        if (ConvertInto(*reuse, *working, SgPixelConverter::kAllLevels)) {
            return reuse;
        }
    }
    if (destination.GetKind() == SgPixelLayout::kBump || destination.GetKind() == SgPixelLayout::kBumpLuma) {
        // When the bump map cannot be built, the working image goes on as it is.
        if (SgPointer<SgPixelData> bumps = SgPixelConverter::BuildBumpMap(*working)) {
            work(std::move(bumps));
        }
    }
    // The result copies the working image's level count, so a chain built above carries through;
    // for example, a 4-level working image gives a 4-level result.
    SgPointer<SgPixelData> result =
        SgPixelData::Create(working->GetWidth(0), working->GetHeight(0), destination, working->GetLevelCount());
    if (!result || !ConvertInto(*result, *working, SgPixelConverter::kAllLevels)) {
        return nullptr;
    }
    return result;
}

std::optional<SgPixelLayout> SgStandardImageLoader::GetFileLayout(const SgTexture::FormatPreferences& preferences,
                                                                  bool alphaWanted) const {
    // An alpha preference of 0 drops the alpha here even when it is wanted. For example,
    // preference 5 with alpha wanted but alpha preference 0 gives RGB24.
    const bool withAlpha = alphaWanted && preferences.alpha != 0;
    switch (preferences.pixelLayout) {
        case 0:
            return withAlpha ? SgPixelLayout::PALA8 : SgPixelLayout::PAL8;
        case 1:
            return withAlpha ? SgPixelLayout::ABGR1555 : SgPixelLayout::XBGR1555;
        case 2:
            return SgPixelLayout::RGBA32;
        case 5:
            return withAlpha ? SgPixelLayout::RGBA32 : SgPixelLayout::RGB24;
        // Preferences 3, 4 and any value above 5 have no file layout.
        default:
            return std::nullopt;
    }
}

std::optional<SgPixelLayout> SgStandardImageLoader::GetDeviceLayout(const SgTexture::FormatPreferences& preferences,
                                                                    bool alphaWanted) const {
    if (preferences.pixelLayout == 0) {
        return alphaWanted ? SgPixelLayout::PALA8 : SgPixelLayout::PAL8;
    }
    // For example, preference 3 with alpha wanted and alpha preference 2 gives ARGB4444, while
    // preference 5 with alpha gives ARGB32.
    const bool sixteenBits = preferences.pixelLayout == 1 || preferences.pixelLayout == 3;
    if (!alphaWanted) {
        return sixteenBits ? SgPixelLayout::RGB565 : SgPixelLayout::XRGB32;
    }
    if (sixteenBits) {
        return preferences.alpha == 1 ? SgPixelLayout::ARGB1555 : SgPixelLayout::ARGB4444;
    }
    return SgPixelLayout::ARGB32;
}
