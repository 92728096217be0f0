/*
 * Builds the fixed list of sample image files and, for each one, the pixels a loader must deliver
 * from it. Four pattern makers fill an RgbaImage from a formula of x, y and a seed or colour
 * count. Small reducing helpers then cut each picture down to what its target format can hold, so
 * the encoded bytes and the stored expected picture agree. One Add function per format feeds the
 * picture to that format's encoder and wraps the bytes and the picture in an ImageSample.
 * MakeImageSamples runs the Add functions in a fixed order.
 */
#include "samples/ImageSamples.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace halvorn::samples {

// Each channel is a different linear or xor mix of x, y and seed, so neighbouring pixels differ in
// every channel. For example, with seed 1 and row 0, red is 38 at x=1 and 75 at x=2. Alpha is
// x*y*3+seed+17, so alpha varies too.
RgbaImage MakeBusyPattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    RgbaImage image(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.At(x, y);
            // The arithmetic runs in 32 bits and the cast keeps only the low 8 bits. For example,
            // x=7, y=0, seed 0 gives 259, which is stored as 3.
            p[0] = static_cast<std::uint8_t>(x * 37 + y * 11 + seed);
            p[1] = static_cast<std::uint8_t>(x * 5 + y * 29 + seed * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 13 + seed * 7);
            p[3] = static_cast<std::uint8_t>(x * y * 3 + seed + 17);
        }
    }
    return image;
}

RgbaImage MakeRunPattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    // Seven fixed colours with alphas of 255, 128, 0, 64 and 200, so run-length samples that keep
    // alpha also see mixed transparency.
    static constexpr std::uint8_t kColours[7][4] = {{200, 30, 40, 255},   {20, 180, 60, 128}, {10, 20, 230, 0},
                                                    {250, 250, 250, 255}, {0, 0, 0, 255},     {120, 90, 15, 64},
                                                    {60, 200, 200, 200}};
    RgbaImage image(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.At(x, y);
            // About one pixel in eleven takes this branch. With seed 0, pixel (0,0) does, because
            // 0 % 11 == 0; the lone pixel is always opaque.
            if ((x * 7 + y * 3 + seed) % 11 == 0) {  // a lone pixel that breaks the run
                p[0] = static_cast<std::uint8_t>(x * 16 + seed);
                p[1] = static_cast<std::uint8_t>(y * 16);
                p[2] = static_cast<std::uint8_t>(x + y);
                p[3] = 255;
            } else {
                // The colour index steps every 5 columns and every 3 rows, and neighbouring blocks
                // always get different colours. With seed 0 on row 0, x=0..4 use colour 0 and
                // x=5..9 use colour 1, so runs are at most 5 pixels long within a row.
                std::copy_n(kColours[(x / 5 + y / 3 + seed) % 7], 4, p);
            }
        }
    }
    return image;
}

// Each pair of neighbouring pixels in a row shares one index c, and c wraps modulo `colours`.
// Since 97 is odd, red alone differs for any two indices below 256, so the picture holds exactly
// min(colours, pixel pairs) colours.
RgbaImage MakePalettePattern(std::uint32_t width, std::uint32_t height, std::uint32_t colours) {
    RgbaImage image(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // x/2 picks the pair within the row, and (width+1)/2 is the number of pairs per row,
            // rounded up for odd widths. For width 5 there are 3 pairs per row, so pixel (4,1)
            // gets 2 + 3 = 5 before the modulo.
            const std::uint32_t c = (x / 2 + y * ((width + 1) / 2)) % colours;
            std::uint8_t* p = image.At(x, y);
            p[0] = static_cast<std::uint8_t>(c * 97 + 11);
            p[1] = static_cast<std::uint8_t>(c * 53 + 200);
            p[2] = static_cast<std::uint8_t>(c * 31 + 7);
            p[3] = 255;
        }
    }
    return image;
}

// Red rises from 16 to 236 across the width, and green does the same down the height. Blue falls
// from 200 at the top-left to 40 at the bottom-right corner. For example, with width 33, x=32
// gives red 16 + 32*220/32 = 236.
RgbaImage MakeSmoothPattern(std::uint32_t width, std::uint32_t height) {
    RgbaImage image(width, height);
    // Taking the max keeps a one-pixel side from dividing by zero; a one-wide picture then gets
    // red 16 everywhere.
    const std::uint32_t wx = std::max<std::uint32_t>(width - 1, 1), wy = std::max<std::uint32_t>(height - 1, 1);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.At(x, y);
            p[0] = static_cast<std::uint8_t>(16 + x * 220 / wx);
            p[1] = static_cast<std::uint8_t>(16 + y * 220 / wy);
            p[2] = static_cast<std::uint8_t>(200 - (x + y) * 160 / (wx + wy));
            p[3] = 255;
        }
    }
    return image;
}

namespace {

// Changes every pixel in place; returns the picture for chaining.
RgbaImage Map(RgbaImage image, const std::function<void(std::uint8_t*)>& change) {
    // Walks the packed RGBA buffer four bytes at a time and hands the lambda a pointer to each
    // pixel's red byte. The image arrives by value, so callers move their picture in and get the
    // changed one back.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        change(&image.rgba[i]);
    }
    return image;
}

// Sets alpha to 255 for pictures whose file or layout stores no alpha, so the expected pixels
// match what the loader reports.
RgbaImage Opaque(RgbaImage image) {
    return Map(std::move(image), [](std::uint8_t* p) { p[3] = 255; });
}

// Red copied into green and blue (what a grey file stores and delivers).
RgbaImage Grey(RgbaImage image, bool keepAlpha = false) {
    // keepAlpha is true only for the two-channel SGI sample, whose file stores grey and alpha;
    // every other caller gets opaque grey.
    return Map(std::move(image), [keepAlpha](std::uint8_t* p) {
        p[1] = p[2] = p[0];
        if (!keepAlpha) {
            p[3] = 255;
        }
    });
}

// The top 5 bits of each colour channel (what 15- and 16-bit colours keep), opaque.
RgbaImage FiveBits(RgbaImage image) {
    // Masking with 0xF8 clears the low three bits, so 0x7F becomes 0x78. This is the value a 5-bit
    // channel holds once widened back to 8 bits as its top bits.
    return Map(std::move(image), [](std::uint8_t* p) {
        p[0] &= 0xF8;
        p[1] &= 0xF8;
        p[2] &= 0xF8;
        p[3] = 255;
    });
}

// Each colour of a palette picture gets an alpha of its own.
RgbaImage AlphaByColour(RgbaImage image) {
    // With a palette pattern, pixels that share a colour share a red value, so they also share an
    // alpha and the 32-bit map can store it. Index 0 has red 11, which gives alpha 11 ^ 0x5A = 81.
    return Map(std::move(image), [](std::uint8_t* p) { p[3] = static_cast<std::uint8_t>(p[0] ^ 0x5A); });
}

// Wraps one encoded file and its single expected level. Width and height are taken from the
// picture, which Single receives by value, so the caller's copy stays untouched.
ImageSample Single(std::string fileName, std::string description, std::vector<std::uint8_t> bytes, SampleLayout layout,
                   RgbaImage picture) {
    ImageSample sample;
    sample.fileName = std::move(fileName);
    sample.description = std::move(description);
    sample.bytes = std::move(bytes);
    sample.layout = layout;
    sample.width = picture.width;
    sample.height = picture.height;
    // RGB24 delivers no alpha, so the expected level is forced opaque even if the caller passed a
    // picture with alpha.
    if (layout == SampleLayout::RGB24) {
        picture = Opaque(std::move(picture));
    }
    sample.levels.push_back(std::move(picture));
    return sample;
}

// The TGA cases cover image types 1, 2, 3, 9, 10 and 11 with 8-, 15-, 16-, 24- and 32-bit pixels.
// They also include colour maps that start past entry 0, top-down rows, an image ID, a map stored
// next to true-colour pixels, and run-length packets that cross row ends.
void AddTgaSamples(std::vector<ImageSample>& samples) {
    // Each picture is already reduced to what its file can hold.
    auto add = [&samples](const char* name, const char* description, const TgaOptions& options, RgbaImage picture,
                          SampleLayout layout) {
        // The same picture goes both to the encoder and into the sample, so the expected pixels
        // are exactly what was encoded.
        samples.push_back(Single(name, description, EncodeTga(picture, options), layout, picture));
    };
    add("tga_t1_idx8_map24.tga", "type 1, 8-bit indices, 24-bit map, bottom-up",
        {.imageType = 1, .pixelDepth = 8, .mapEntrySize = 24}, MakePalettePattern(9, 7, 12), SampleLayout::RGB24);
    add("tga_t1_idx8_map32_first10.tga", "type 1, 8-bit indices, 32-bit map from entry 10, top-down",
        {.imageType = 1, .pixelDepth = 8, .mapEntrySize = 32, .mapFirst = 10, .topDown = true},
        AlphaByColour(MakePalettePattern(8, 5, 9)), SampleLayout::RGBA32);
    // With 20 colours, the used entries run from 300 to 319, beyond what 8-bit indices reach. The
    // 16-bit map entries keep 5 bits per channel, hence FiveBits.
    add("tga_t1_idx16_map16.tga", "type 1, 16-bit indices, 16-bit map from entry 300",
        {.imageType = 1, .pixelDepth = 16, .mapEntrySize = 16, .mapFirst = 300}, FiveBits(MakePalettePattern(6, 6, 20)),
        SampleLayout::RGB24);
    add("tga_t1_idx8_map8.tga", "type 1, 8-bit indices, grey 8-bit map",
        {.imageType = 1, .pixelDepth = 8, .mapEntrySize = 8}, Grey(MakePalettePattern(5, 4, 6)), SampleLayout::RGB24);
    add("tga_t2_16.tga", "type 2, 16-bit colour", {.imageType = 2, .pixelDepth = 16},
        FiveBits(MakeBusyPattern(7, 5, 1)), SampleLayout::RGB24);
    add("tga_t2_15.tga", "type 2, 15-bit colour, top-down", {.imageType = 2, .pixelDepth = 15, .topDown = true},
        FiveBits(MakeBusyPattern(4, 3, 2)), SampleLayout::RGB24);
    add("tga_t2_24.tga", "type 2, 24-bit, bottom-up", {.imageType = 2, .pixelDepth = 24},
        Opaque(MakeBusyPattern(11, 6, 3)), SampleLayout::RGB24);
    add("tga_t2_24_topdown_id.tga", "type 2, 24-bit, top-down, with an image ID",
        {.imageType = 2, .pixelDepth = 24, .topDown = true, .id = "halvorn sample"}, Opaque(MakeBusyPattern(6, 9, 4)),
        SampleLayout::RGB24);
    // The map sits in the file, but the pixels hold their colours directly, so the expected
    // picture is just the opaque busy pattern.
    add("tga_t2_24_unused_map.targa", "type 2, 24-bit, a colour map stored before the pixels",
        {.imageType = 2, .pixelDepth = 24, .mapEntrySize = 32, .mapWithTrueColour = true},
        Opaque(MakeBusyPattern(5, 5, 5)), SampleLayout::RGB24);
    add("tga_t2_32.tga", "type 2, 32-bit with alpha", {.imageType = 2, .pixelDepth = 32}, MakeBusyPattern(9, 8, 6),
        SampleLayout::RGBA32);
    add("tga_t3_8.tga", "type 3, 8-bit grey", {.imageType = 3, .pixelDepth = 8}, Grey(MakeBusyPattern(10, 3, 7)),
        SampleLayout::RGB24);
    // 24-bit map entries carry no alpha, so the run pattern's colour alphas are replaced by 255.
    add("tga_t9_idx8_map24.tga", "type 9, run-length, 8-bit indices, 24-bit map",
        {.imageType = 9, .pixelDepth = 8, .mapEntrySize = 24}, Opaque(MakeRunPattern(23, 6, 1)), SampleLayout::RGB24);
    add("tga_t9_idx8_map32_span.tga", "type 9, run-length across rows, 32-bit map",
        {.imageType = 9, .pixelDepth = 8, .mapEntrySize = 32, .packetsSpanRows = true}, MakeRunPattern(13, 9, 2),
        SampleLayout::RGBA32);
    // At 300 columns, each row needs many packets.
    add("tga_t10_24.tga", "type 10, run-length 24-bit", {.imageType = 10, .pixelDepth = 24},
        Opaque(MakeRunPattern(300, 5, 3)), SampleLayout::RGB24);
    add("tga_t10_32_span_topdown.tga", "type 10, run-length 32-bit across rows, top-down",
        {.imageType = 10, .pixelDepth = 32, .topDown = true, .packetsSpanRows = true}, MakeRunPattern(7, 11, 4),
        SampleLayout::RGBA32);
    add("tga_t10_16.tga", "type 10, run-length 16-bit", {.imageType = 10, .pixelDepth = 16},
        FiveBits(MakeRunPattern(17, 4, 5)), SampleLayout::RGB24);
    add("tga_t11_8_span.tga", "type 11, run-length grey across rows",
        {.imageType = 11, .pixelDepth = 8, .packetsSpanRows = true}, Grey(MakeRunPattern(9, 9, 6)),
        SampleLayout::RGB24);
}

// The palette widths and depths leave padding at the end of each 4-byte-aligned BMP row. Width 5
// at 4 bits fills 3 bytes out of 4, width 7 at 8 bits fills 7 of 8, width 13 at 24 bits fills 39
// of 40, and width 1 fills 3 of 4. The PAL8 samples still store their expected level as the RGBA
// picture.
void AddBmpSamples(std::vector<ImageSample>& samples) {
    auto add = [&samples](const char* name, const char* description, const BmpOptions& options, RgbaImage picture,
                          SampleLayout layout) {
        samples.push_back(Single(name, description, EncodeBmp(picture, options), layout, picture));
    };
    add("bmp_4.bmp", "4-bit palette, width 5, bottom-up", {.bitsPerPixel = 4}, MakePalettePattern(5, 6, 11),
        SampleLayout::PAL8);
    // Sixteen colours use every entry of a 4-bit palette, so a colours-used count of 0, meaning a
    // full palette, matches the data.
    add("bmp_4_topdown_full_palette.bmp", "4-bit, top-down, colours-used 0 with a full palette",
        {.bitsPerPixel = 4, .topDown = true, .writeColoursUsed = false}, MakePalettePattern(9, 3, 16),
        SampleLayout::PAL8);
    add("bmp_8.bmp", "8-bit palette, width 7", {.bitsPerPixel = 8}, MakePalettePattern(7, 5, 40), SampleLayout::PAL8);
    add("bmp_8_v4_gap.bmp", "8-bit, 108-byte info header, a gap before the pixels",
        {.bitsPerPixel = 8, .infoHeaderSize = 108, .gapBeforePixels = 6}, MakePalettePattern(17, 13, 200),
        SampleLayout::PAL8);
    add("bmp_24.bmp", "24-bit, width 13, bottom-up", {.bitsPerPixel = 24}, Opaque(MakeBusyPattern(13, 7, 8)),
        SampleLayout::RGB24);
    add("bmp_24_topdown.bmp", "24-bit, width 1, top-down", {.bitsPerPixel = 24, .topDown = true},
        Opaque(MakeBusyPattern(1, 4, 9)), SampleLayout::RGB24);
    add("bmp_32.bmp", "32-bit with alpha", {.bitsPerPixel = 32}, MakeBusyPattern(6, 5, 10), SampleLayout::RGBA32);
    add("bmp_32_v5.bmp", "32-bit, 124-byte info header, top-down",
        {.bitsPerPixel = 32, .topDown = true, .infoHeaderSize = 124}, MakeBusyPattern(3, 7, 11), SampleLayout::RGBA32);
}

void AddSgiSamples(std::vector<ImageSample>& samples) {
    auto add = [&samples](const char* name, const char* description, const SgiOptions& options, RgbaImage picture,
                          SampleLayout layout) {
        samples.push_back(Single(name, description, EncodeSgi(picture, options), layout, picture));
    };
    add("sgi_1ch.sgi", "1 channel, verbatim", {.channels = 1}, Grey(MakeBusyPattern(7, 4, 12)), SampleLayout::RGB24);
    // keepAlpha leaves the busy pattern's alpha in place as the second channel, which the RGBA32
    // layout then delivers.
    add("sgi_2ch.inta", "2 channels (grey, alpha), verbatim", {.channels = 2}, Grey(MakeBusyPattern(5, 5, 13), true),
        SampleLayout::RGBA32);
    add("sgi_3ch.rgb", "3 channels, verbatim", {.channels = 3}, Opaque(MakeBusyPattern(9, 6, 14)), SampleLayout::RGB24);
    add("sgi_4ch.rgba", "4 channels, verbatim", {.channels = 4}, MakeBusyPattern(8, 3, 15), SampleLayout::RGBA32);
    add("sgi_3ch_16bit.sgi", "3 channels of 2 bytes, verbatim", {.channels = 3, .bytesPerChannel = 2},
        Opaque(MakeBusyPattern(6, 5, 16)), SampleLayout::RGB24);
    add("sgi_rle_1ch.int", "1 channel, run-length", {.channels = 1, .runLength = true}, Grey(MakeRunPattern(19, 5, 17)),
        SampleLayout::RGB24);
    add("sgi_rle_3ch.rgb", "3 channels, run-length, rows longer than a packet", {.channels = 3, .runLength = true},
        Opaque(MakeRunPattern(270, 4, 18)), SampleLayout::RGB24);
    add("sgi_rle_4ch.sgi", "4 channels, run-length", {.channels = 4, .runLength = true}, MakeRunPattern(12, 8, 19),
        SampleLayout::RGBA32);
}

// Unlike the other formats, the expected levels here come back from EncodeDds. Each level's
// decoded pixels and stored blocks are moved into the sample, so the expectations already include
// the loss from block compression.
void AddDdsSamples(std::vector<ImageSample>& samples) {
    struct Case {
        const char* name;
        const char* description;
        DxtFormat format;
        RgbaImage picture;
        bool mips;
        SampleLayout layout;
    };
    RgbaImage cutout = MakeSmoothPattern(32, 32);
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            // x/4 and y/4 are 4×4 block coordinates, so this line makes every pixel of some blocks
            // transparent.
            cutout.At(x, y)[3] = ((x / 4 + y / 4) % 3 == 0) ? 0 : 255;  // whole transparent blocks and mixed ones
            // Stray pixels along diagonals also become transparent. For example, (6,7) lies in
            // block (1,1), which the line above leaves opaque, so that block mixes both kinds of
            // pixel.
            if ((x + y) % 13 == 0) {
                cutout.At(x, y)[3] = 0;
            }
        }
    }
    // The plain DXT1 picture is made opaque because only the cutout case tests DXT1 transparency.
    // The 10×6 DXT5 case leaves its right and bottom blocks partly outside the picture.
    const Case cases[] = {
        {"dds_dxt1.dds", "DXT1, one level", DxtFormat::DXT1, Opaque(MakeBusyPattern(16, 8, 20)), false,
         SampleLayout::DXT1},
        {"dds_dxt1_cutout_mips.dds", "DXT1 with transparent pixels, full chain", DxtFormat::DXT1, cutout, true,
         SampleLayout::DXT1},
        {"dds_dxt3_mips.dds", "DXT3, 64x16 full chain", DxtFormat::DXT3, MakeBusyPattern(64, 16, 21), true,
         SampleLayout::DXT3},
        {"dds_dxt5_mips.dds", "DXT5, 32x32 full chain", DxtFormat::DXT5, MakeRunPattern(32, 32, 22), true,
         SampleLayout::DXT5},
        {"dds_dxt5_odd.dds", "DXT5, 10x6, one level with partial blocks", DxtFormat::DXT5, MakeBusyPattern(10, 6, 23),
         false, SampleLayout::DXT5},
    };
    for (const Case& c : cases) {
        // For mip cases, MakeMipChain builds the whole chain from level 0; otherwise the encoder
        // gets only the one picture.
        const std::vector<RgbaImage> levels = c.mips ? MakeMipChain(c.picture) : std::vector<RgbaImage>{c.picture};
        DdsFile file = EncodeDds(levels, c.format);
        ImageSample sample;
        sample.fileName = c.name;
        sample.description = c.description;
        sample.bytes = std::move(file.bytes);
        sample.layout = c.layout;
        sample.width = c.picture.width;
        sample.height = c.picture.height;
        // levels and blocks are filled side by side, so index i of each refers to the same mip
        // level.
        for (DxtLevel& level : file.levels) {
            sample.levels.push_back(std::move(level.decoded));
            sample.blocks.push_back(std::move(level.blocks));
        }
        samples.push_back(std::move(sample));
    }
}

// Returns the smallest power of two that is not below v. Inputs 0 and 1 give 1, 40 gives 64, and
// 17 gives 32.
std::uint32_t NextPowerOfTwo(std::uint32_t v) {
    std::uint32_t p = 1;
    while (p < v) {
        p <<= 1;
    }
    return p;
}

void AddJpegSamples(std::vector<ImageSample>& samples) {
    struct Case {
        const char* name;
        const char* description;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {"jpeg_64x64.jpg", "64x64, no padding", 64, 64},
        {"jpeg_40x24.jpeg", "40x24, padded to 64x32", 40, 24},
        {"jpeg_33x17.jpg", "33x17, padded to 64x32, partial blocks", 33, 17},
    };
    for (const Case& c : cases) {
        const RgbaImage picture = MakeSmoothPattern(c.width, c.height);
        // The JPEG is encoded at quality 95, and the unpadded picture stays as the expected level
        // for the top-left corner.
        ImageSample sample = Single(c.name, c.description, EncodeJpeg(picture, 95), SampleLayout::RGB24, picture);
        // This overwrites the size Single copied from the picture with the padded size the loader
        // delivers. For example, 33×17 becomes 64×32.
        sample.width = NextPowerOfTwo(c.width);
        sample.height = NextPowerOfTwo(c.height);
        sample.tolerance = kJpegSampleTolerance;
        samples.push_back(std::move(sample));
    }
}

}  // namespace

// The order is TGA, BMP, SGI, DDS, then JPEG, and each format keeps its cases in the order they
// are listed.
std::vector<ImageSample> MakeImageSamples() {
    std::vector<ImageSample> samples;
    AddTgaSamples(samples);
    AddBmpSamples(samples);
    AddSgiSamples(samples);
    AddDdsSamples(samples);
    AddJpegSamples(samples);
    return samples;
}

}  // namespace halvorn::samples
