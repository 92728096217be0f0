#include "engine/geometry/image/SgDDSReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/geometry/image/SgReaderByteSource.h"
#include "engine/geometry/image/SgReaderSupport.h"

namespace {

constexpr std::uint32_t kDdsMagic = 0x20534444;  // "DDS "
// Caps, height, width, pixel format and linear size must all be flagged.
constexpr std::uint32_t kRequiredFlags = 0x81007;
constexpr std::uint32_t kFlagDepth = 0x20;
constexpr std::uint32_t kPixelFormatFourCC = 0x4;
constexpr std::uint32_t kCapsComplex = 0x8;
constexpr std::uint32_t kCapsMipmap = 0x400000;
constexpr std::uint32_t kCapsRefused = 0x102;
constexpr std::uint32_t kCaps2CubeMap = 0x200;

constexpr std::uint32_t FourCC(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
           std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

}  // namespace

bool SgDDSReader::CanRead(std::string_view extension) const { return ExtensionIs(extension, ".dds"); }

std::optional<SgDDSReader::Header> SgDDSReader::ReadHeaderFields(SgReaderByteSource& source) {
    Header header;
    std::uint32_t magic = 0, flags = 0, scratch = 0, mipCount = 0, formatFlags = 0, code = 0, caps1 = 0, caps2 = 0;
    const bool complete = source.ReadU32LE(magic) && source.Skip(4) &&  // header size
                          source.ReadU32LE(flags) && source.ReadU32LE(header.height) &&
                          source.ReadU32LE(header.width) && source.Skip(4) &&                 // pitch or linear size
                          source.ReadU32LE(scratch) &&                                        // depth
                          source.ReadU32LE(mipCount) && source.Skip(44) && source.Skip(4) &&  // pixel-format size
                          source.ReadU32LE(formatFlags) && source.ReadU32LE(code) &&
                          source.Skip(20) &&  // bit count and four masks
                          source.ReadU32LE(caps1) && source.ReadU32LE(caps2) && source.Skip(12);
    if (!complete) {
        return RefuseHeader("the header ends early");
    }
    if (magic != kDdsMagic) {
        return RefuseHeader("the magic number is missing");
    }
    if ((flags & kRequiredFlags) != kRequiredFlags) {
        return RefuseHeader("the header flags lack caps, size, pixel format or linear size");
    }
    if ((flags & kFlagDepth) != 0 && scratch != 0) {
        return RefuseHeader("volume textures are not read");
    }
    if ((formatFlags & kPixelFormatFourCC) == 0) {
        return RefuseHeader("the pixel format has no four-character code");
    }
    switch (code) {
        case FourCC("DXT1"):
            header.layout.SetStandard(SgPixelLayout::kDXT1);
            break;
        case FourCC("DXT3"):
            header.layout.SetStandard(SgPixelLayout::kDXT3);
            break;
        case FourCC("DXT5"):
            header.layout.SetStandard(SgPixelLayout::kDXT5);
            break;
        default:
            return RefuseHeader("only DXT1, DXT3 and DXT5 are read");
    }
    if ((caps1 & kCapsRefused) != 0) {
        return RefuseHeader("the caps are not those of a texture");
    }
    if ((caps2 & kCaps2CubeMap) != 0) {
        return RefuseHeader("cube maps are not read");
    }
    if (!SgReaderSupport::SidesAllowed(header.width, header.height)) {
        return RefuseHeader("the size " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                            " is refused");
    }
    if ((caps1 & kCapsComplex) != 0 && (caps1 & kCapsMipmap) != 0 && mipCount != 1) {
        // A count of 0 asks for the full chain, which is one level when a side is not a power of
        // two; the flag says whether more than one level comes.
        header.levelCount = mipCount == 0 ? SgPixelData::FullChainLength(header.width, header.height) : mipCount;
        header.mipmapped = header.levelCount > 1;
    }
    // More levels than the chain has would read past the blocks a file can honestly hold.
    const std::uint32_t chain = static_cast<std::uint32_t>(std::bit_width(std::max(header.width, header.height)));
    if (header.levelCount > chain) {
        return RefuseHeader("the mipmap count " + std::to_string(mipCount) + " exceeds the chain of " +
                            std::to_string(chain));
    }
    return header;
}

std::optional<SgImageReader::ImageHeader> SgDDSReader::ReadImageHeader(SgByteStream& input) {
    SgReaderByteSource source(input);
    return ReadHeaderFields(source);
}

SgPointer<SgPixelData> SgDDSReader::ReadFile(SgByteStream& input, SgPixelData* reuse) {
    ClearFailure();
    SgReaderByteSource source(input);
    const std::optional<Header> found = ReadHeaderFields(source);
    if (!found) {
        return nullptr;
    }
    const Header& header = *found;
    std::vector<SgPixelData::Level> levels;
    std::uint32_t total = 0;
    if (!SgPixelData::ComputeLevels(header.width, header.height, header.layout, header.levelCount, levels, total)) {
        return Refuse("no level table fits the header");
    }
    // All blocks arrive before any pixel data is touched, so that a short file costs only what it
    // holds and leaves pixel data handed in for refilling as it was.
    SgReaderByteSource::Block blocks;
    if (source.ReadBlock(total, blocks) != total) {
        return Refuse("the blocks end early");
    }
    SgPointer<SgPixelData> result = SgReaderSupport::TargetFor(reuse, header.width, header.height, header.layout,
                                                               static_cast<std::uint32_t>(levels.size()));
    if (result == nullptr) {
        return Refuse("no memory for the pixels");
    }
    std::memcpy(result->GetPixels().data(), blocks.data(), total);
    return result;
}
