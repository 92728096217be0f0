// The sample-image generator and the image dump tool, compiled in from the tools' own sources:
// every generated sample must load through the image loader with the generator's pixels.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/geometry/image/SgJPEGReader.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "samples/ImageSamples.h"
#include "tests/engine/geometry/image/ImageReaderTestSupport.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"
#include "tools/imagedump/ImageDump.cpp"
#include "tools/imagegen/ImageGen.cpp"

namespace {

using halvorn::samples::ImageSample;
using halvorn::samples::RgbaImage;
using halvorn::samples::SampleLayout;
using halvorn::test::SameImage;
using halvorn::test::TempDir;
using halvorn::test::ToRgba;

class ImageToolsTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Each test gets a new loader with a JPEG reader appended, so the ".jpg" samples load next
        // to the other formats, which the tests read with no reader added.
        loader_ = new SgStandardImageLoader;
        loader_->AppendReader(std::make_unique<SgJPEGReader>());
    }
    void TearDown() override {
        // The loader is released here, before the base class tears down, so it is gone while the
        // engine set up by EngineTest::SetUp is still in place.
        loader_ = nullptr;
        EngineTest::TearDown();
    }

    // The layout a sample is delivered in.
    static SgPixelLayout LayoutOf(SampleLayout layout) {
        // The three DXT kinds have no named constant here: each is built by SetStandard on this
        // default layout and leaves through the final return, while the uncompressed kinds return
        // at once.
        SgPixelLayout result;
        switch (layout) {
            case SampleLayout::RGB24:
                return SgPixelLayout::RGB24;
            case SampleLayout::RGBA32:
                return SgPixelLayout::RGBA32;
            case SampleLayout::PAL8:
                return SgPixelLayout::PAL8;
            case SampleLayout::DXT1:
                result.SetStandard(SgPixelLayout::kDXT1);
                break;
            case SampleLayout::DXT3:
                result.SetStandard(SgPixelLayout::kDXT3);
                break;
            case SampleLayout::DXT5:
                result.SetStandard(SgPixelLayout::kDXT5);
                break;
        }
        return result;
    }

    // Temporary folder that every test writes its generated samples into and reads them back from.
    TempDir dir_;
    SgPointer<SgStandardImageLoader> loader_;
};

TEST_F(ImageToolsTest, EveryGeneratedSampleLoadsWithTheGeneratorsPixels) {
    std::ostringstream written, errors;
    // An empty name list writes every sample, because the loop below opens a file for each entry
    // of MakeImageSamples.
    ASSERT_EQ(WriteImageSamples(dir_.Path().string(), {}, written, errors), 0) << errors.str();
    const std::vector<ImageSample> samples = halvorn::samples::MakeImageSamples();
    // The count is pinned, so adding or dropping a sample makes this test fail until the number is
    // changed to match.
    ASSERT_EQ(samples.size(), 41u);
    for (const ImageSample& sample : samples) {
        SCOPED_TRACE(sample.fileName + ": " + sample.description);
        const std::string path = dir_.File(sample.fileName);
        const SgPixelLayout layout = LayoutOf(sample.layout);

        std::uint32_t width = 0, height = 0;
        SgPixelLayout headerLayout;
        bool mipmapped = false;
        // The header alone must already give the size and layout, and "mipmapped" must be true
        // exactly when the sample has more than one level.
        ASSERT_TRUE(loader_->ReadHeader(path, width, height, headerLayout, mipmapped));
        EXPECT_EQ(width, sample.width);
        EXPECT_EQ(height, sample.height);
        EXPECT_TRUE(headerLayout == layout);
        EXPECT_EQ(mipmapped, sample.levels.size() > 1);

        const SgPointer<SgPixelData> data = loader_->ReadFile(path, nullptr);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->GetLayout() == layout);
        EXPECT_EQ(data->GetWidth(), sample.width);
        EXPECT_EQ(data->GetHeight(), sample.height);
        ASSERT_EQ(data->GetLevelCount(), sample.levels.size());
        // Compressed samples are checked twice on every level: the stored blocks byte for byte
        // against the generator's blocks, and the RGBA32 conversion exactly, with no tolerance.
        if (layout.IsCompressed()) {
            // The blocks as stored, and what they decompress to.
            const SgPointer<SgPixelData> rgba = loader_->Convert(*data, SgPixelLayout::RGBA32, nullptr, false);
            ASSERT_NE(rgba, nullptr);
            for (std::uint32_t i = 0; i < data->GetLevelCount(); ++i) {
                const auto blocks = data->GetLevelPixels(i);
                EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), sample.blocks[i].begin(), sample.blocks[i].end()))
                    << "level " << i;
                EXPECT_TRUE(SameImage(sample.levels[i], ToRgba(*rgba, i))) << "level " << i;
            }
        } else {
            // Uncompressed samples compare only level 0, within the sample's tolerance; PAL8 and
            // RGB24 compare three channels, so alpha is ignored.
            const int channels = layout == SgPixelLayout::RGBA32 ? 4 : 3;
            EXPECT_TRUE(SameImage(sample.levels[0], ToRgba(*data), sample.tolerance, channels));
        }
    }
}

TEST_F(ImageToolsTest, ExtensionsInCapitalsFindTheirReaders) {
    std::ostringstream written, errors;
    ASSERT_EQ(WriteImageSamples(dir_.Path().string(), {"tga_t2_24.tga", "jpeg_64x64.jpg"}, written, errors), 0);
    // Renaming to capital extensions checks that readers are picked by extension without regard to
    // case.
    std::filesystem::rename(dir_.File("tga_t2_24.tga"), dir_.File("SHOUT.TGA"));
    std::filesystem::rename(dir_.File("jpeg_64x64.jpg"), dir_.File("SHOUT.JPG"));
    EXPECT_NE(loader_->ReadFile(dir_.File("SHOUT.TGA"), nullptr), nullptr);
    EXPECT_NE(loader_->ReadFile(dir_.File("SHOUT.JPG"), nullptr), nullptr);
}

TEST_F(ImageToolsTest, TheGeneratorRefusesUnknownNames) {
    std::ostringstream written, errors;
    // One unknown name makes the whole call return 1 and write nothing, not even the valid sample
    // named before it; the error text names the bad file.
    EXPECT_EQ(WriteImageSamples(dir_.Path().string(), {"tga_t2_24.tga", "nothing.tga"}, written, errors), 1);
    EXPECT_NE(errors.str().find("nothing.tga"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("tga_t2_24.tga")));
    std::ostringstream list;
    ListImageSamples(list);
    // A list line holds the file name, layout, size and level count, separated by tabs.
    EXPECT_NE(list.str().find("dds_dxt5_mips.dds\tDXT5\t32x32\t6 levels\t"), std::string::npos) << list.str();
}

TEST_F(ImageToolsTest, DumpPrintsTheDeliveredImage) {
    std::ostringstream written, errors;
    ASSERT_EQ(WriteImageSamples(dir_.Path().string(), {"tga_t2_15.tga", "bmp_4.bmp"}, written, errors), 0);
    std::ostringstream out;
    ASSERT_EQ(DumpImage(dir_.File("tga_t2_15.tga"), {.pixels = true}, out, errors), 0) << errors.str();
    const std::string dump = out.str();
    // The 15-bit TGA sample is delivered as 4x3 RGB24: 4 * 3 pixels * 3 bytes = 36 bytes for its
    // single level.
    EXPECT_NE(dump.find("header: 4x3 RGB24 one level\n"), std::string::npos) << dump;
    // The masks put red in the lowest byte, then green, then blue, with no alpha mask.
    EXPECT_NE(dump.find("layout: RGB24 (kind 0, 24 bits, masks 000000FF 0000FF00 00FF0000 00000000)\n"),
              std::string::npos)
        << dump;
    // Each row in the dump shows every pixel as six hex digits in R, G, B order. The rows must
    // match the generator's own picture exactly, so the 15-bit pixels have to reach RGB24 with no
    // difference in those three channels.
    EXPECT_NE(dump.find("levels: 1\nlevel 0: 4x3, 36 bytes, checksum "), std::string::npos) << dump;
    // Every row of the pattern, as the generator made it, in hex.
    RgbaImage picture;
    for (const ImageSample& sample : halvorn::samples::MakeImageSamples()) {
        if (sample.fileName == "tga_t2_15.tga") {
            picture = sample.levels[0];
        }
    }
    // Stays a default image if the sample is not found; the width check stops the test before the
    // row loop compares against an empty picture.
    ASSERT_EQ(picture.width, 4u);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        std::ostringstream row;
        row << "  row " << y << ":";
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            row << " " << Hex(picture.At(x, y)[0], 2) << Hex(picture.At(x, y)[1], 2) << Hex(picture.At(x, y)[2], 2);
        }
        row << "\n";
        EXPECT_NE(dump.find(row.str()), std::string::npos) << row.str() << dump;
    }

    std::ostringstream palette;
    // Without the pixels option the palette sample still reports its PAL8 layout and a palette
    // line with a checksum.
    ASSERT_EQ(DumpImage(dir_.File("bmp_4.bmp"), {}, palette, errors), 0) << errors.str();
    EXPECT_NE(palette.str().find("layout: PAL8"), std::string::npos);
    EXPECT_NE(palette.str().find("palette: no alpha, checksum "), std::string::npos);
}

TEST_F(ImageToolsTest, DumpReportsMissingAndRefusedFiles) {
    // Only three bytes of a TGA header, too short for the reader to accept.
    const std::string refused = dir_.Write("cut.tga", std::string("\0\0\x02", 3));
    // Every failing path must return 1, name the path in the errors, and print nothing on the
    // output stream.
    for (const std::string& path : {dir_.File("missing.tga"), refused, dir_.File("picture.png")}) {
        std::ostringstream out, errors;
        EXPECT_EQ(DumpImage(path, {}, out, errors), 1) << path;
        EXPECT_NE(errors.str().find(path), std::string::npos);
        EXPECT_TRUE(out.str().empty());
    }
}

TEST(ImageDumpChecksumTest, IsFnv1a) {
    // FNV-1a 32: offset basis 0x811C9DC5; "a" gives 0xE40C292C.
    const std::uint8_t a = 'a';
    // An empty input leaves the hash at its offset basis.
    EXPECT_EQ(DumpChecksum(nullptr, 0), 0x811C9DC5u);
    EXPECT_EQ(DumpChecksum(&a, 1), 0xE40C292Cu);
}

}  // namespace
