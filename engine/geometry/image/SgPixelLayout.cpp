/*
 * Switches a layout to one of the standard forms and checks that stored key words match the fields
 * they are packed from. It also reads and writes a layout's eight words in field order.
 */
#include "engine/geometry/image/SgPixelLayout.h"

#include "engine/core/object/SgStream.h"

void SgPixelLayout::SetPalettised(bool withAlpha) { *this = withAlpha ? PALA8 : PAL8; }

void SgPixelLayout::SetStandard(std::uint32_t kind) {
    switch (kind) {
        case kTrueColor:
            *this = RGB24;
            break;
        case kTrueColorAlpha:
            *this = RGBA32;
            break;
        case kPalette:
            *this = PAL8;
            break;
        case kPaletteAlpha:
            *this = PALA8;
            break;
        case kBump:
            *this = BUMP16;
            break;
        case kBumpLuma:
            *this = BUMPLUMA32;
            break;
        case kDXT1:
        case kDXT3:
        case kDXT5:
            *this = SgPixelLayout(kind, 0, 0, 0, 0, 0);
            break;
        case kPacked24:
            *this = SgPixelLayout(kind, 0, 0, 0, 0, 24);
            break;
        default:
            break;
    }
}

bool SgPixelLayout::HasConsistentKeys() const {
    // Repacking the fields through the constructor gives the keys a layout made here would have; a
    // layout read with any other keys fails the comparison.
    const SgPixelLayout packed(kind_, masks_[0], masks_[1], masks_[2], masks_[3], bitsPerPixel_);
    return packed.keyA_ == keyA_ && packed.keyB_ == keyB_;
}

bool SgPixelLayout::LoadFromStream(SgStream& stream) {
    // The && chain stops reading at the first failed word, so the later fields keep their previous
    // values.
    bool ok = stream.ReadUInt32(kind_);
    for (std::uint32_t& mask : masks_) {
        ok = ok && stream.ReadUInt32(mask);
    }
    return ok && stream.ReadUInt32(bitsPerPixel_) && stream.ReadUInt32(keyA_) && stream.ReadUInt32(keyB_);
}

void SgPixelLayout::SaveToStream(SgStream& stream) const {
    stream.WriteUInt32(kind_);
    for (const std::uint32_t mask : masks_) {
        stream.WriteUInt32(mask);
    }
    stream.WriteUInt32(bitsPerPixel_);
    stream.WriteUInt32(keyA_);
    stream.WriteUInt32(keyB_);
}
