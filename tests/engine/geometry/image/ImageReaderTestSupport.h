#pragma once
// Helpers of the image reader tests: bytes as an engine byte stream, fixture bytes written as
// lists of numbers, and pixel data seen as an RGBA picture to compare with an expected one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/object/SgMemoryByteStream.h"
#include "engine/geometry/image/SgPalette.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "samples/ImageEncoders.h"
#include "tests/support/EngineTest.h"

namespace halvorn::test {

using halvorn::samples::RgbaImage;

// Reads its own copy of the bytes; can be told to deliver at most `chunk` bytes per call, as a
// slow file would.
class BytesStream final : public SgMemoryReader {
public:
    explicit BytesStream(std::span<const std::uint8_t> bytes, std::uint32_t chunk = 0xFFFFFFFFu)
        : SgMemoryReader({}, chunk), bytes_(bytes.begin(), bytes.end()) {
        SetBytes(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Fixture bytes: each number is one byte.
inline std::vector<std::uint8_t> Bytes(std::initializer_list<unsigned> values) {
    std::vector<std::uint8_t> out;
    for (const unsigned v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

inline void Append(std::vector<std::uint8_t>& to, std::span<const std::uint8_t> bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// One level of RGB24, RGBA32, PAL8 or PALA8 pixel data as RGBA (alpha 255 for RGB24; palette
// entries looked up, alpha 255 unless the palette has alpha).
inline RgbaImage ToRgba(const SgPixelData& data, std::uint32_t level = 0) {
    const SgPixelLayout& layout = data.GetLayout();
    RgbaImage image(data.GetWidth(level), data.GetHeight(level));
    const std::span<const std::uint8_t> bytes = data.GetLevelPixels(level);
    const std::size_t count = std::size_t{image.width} * image.height;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* to = &image.rgba[i * 4];
        if (layout == SgPixelLayout::RGB24) {
            std::copy_n(&bytes[i * 3], 3, to);
            to[3] = 255;
        } else if (layout == SgPixelLayout::RGBA32) {
            std::copy_n(&bytes[i * 4], 4, to);
        } else if (layout.IsPalettised() && data.GetPalette() != nullptr) {
            const SgPalette::Entry e = data.GetPalette()->GetEntry(bytes[i]);
            to[0] = e.red;
            to[1] = e.green;
            to[2] = e.blue;
            to[3] = layout == SgPixelLayout::PALA8 ? e.alpha : 255;
        } else {
            ADD_FAILURE() << "ToRgba: layout kind " << layout.GetKind() << " is not compared";
            return image;
        }
    }
    return image;
}

// Compares `expected` with the top-left corner of `actual` (which may be larger, as padded JPEG
// pixels are), channel by channel, allowing
// `tolerance`; `channels` 3 ignores alpha. Reports the first difference beyond it.
inline ::testing::AssertionResult SameImage(const RgbaImage& expected, const RgbaImage& actual, int tolerance = 0,
                                            int channels = 4) {
    if (actual.width < expected.width || actual.height < expected.height) {
        return ::testing::AssertionFailure()
               << "actual " << actual.width << "x" << actual.height << " is smaller than expected " << expected.width
               << "x" << expected.height;
    }
    int worst = 0;
    for (std::uint32_t y = 0; y < expected.height; ++y) {
        for (std::uint32_t x = 0; x < expected.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int d = std::abs(int{expected.At(x, y)[c]} - int{actual.At(x, y)[c]});
                worst = std::max(worst, d);
                if (d > tolerance) {
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") channel " << c << ": expected "
                           << int{expected.At(x, y)[c]} << ", got " << int{actual.At(x, y)[c]} << " (tolerance "
                           << tolerance << ")";
                }
            }
        }
    }
    return ::testing::AssertionSuccess() << "largest difference " << worst;
}

// A file a reader must refuse, with a part of the reason it must give, and whether ReadHeader
// refuses it too (a fault found past the header passes ReadHeader).
struct Refusal {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* reason;
    bool headerRefused;
};

// A reader under test with the steps every reader test takes.
template <class Reader>
class ReaderTest : public EngineTest {
protected:
    SgPointer<SgPixelData> Read(const std::vector<std::uint8_t>& file, SgPixelData* reuse = nullptr) {
        BytesStream stream(file);
        return reader_.ReadFile(stream, reuse);
    }
    // Reads each file whole and by its header alone, and checks each refusal and its reason.
    void ExpectRefusals(std::span<const Refusal> cases) {
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Read(c.file), nullptr);
            EXPECT_NE(reader_.GetFailureReason().find(c.reason), std::string::npos) << reader_.GetFailureReason();
            BytesStream stream(c.file);
            std::uint32_t width = 0, height = 0;
            SgPixelLayout layout;
            bool mipmapped = false;
            EXPECT_EQ(reader_.ReadHeader(stream, width, height, layout, mipmapped), !c.headerRefused);
            if (c.headerRefused) {
                EXPECT_NE(reader_.GetFailureReason().find(c.reason), std::string::npos)
                    << "header: " << reader_.GetFailureReason();
            }
        }
    }
    // The pixel bytes of level 0.
    static std::vector<std::uint8_t> PixelBytes(const SgPixelData& data) {
        const auto bytes = data.GetLevelPixels(0);
        return {bytes.begin(), bytes.end()};
    }

    Reader reader_;
};

}  // namespace halvorn::test
