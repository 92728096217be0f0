/*
 * Checks how the image loaders pick readers and convert pixel data. A standard loader given fake
 * readers shows that the readers claiming an extension are asked in order. It also shows that each
 * reader starts from the file's first byte, and that a reader returning nothing or throwing passes
 * the file to the next. Other tests cover the built-in reader lists, scene files holding pixel
 * data, the process-wide current loader, conversion with and without pixel data to reuse, and the
 * layouts chosen from texture preferences. The fixture's log collects reader calls, and its
 * temporary directory holds the files the tests write.
 */
#include "engine/geometry/image/SgImageLoader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/geometry/image/SgBMPReader.h"
#include "engine/geometry/image/SgDDSReader.h"
#include "engine/geometry/image/SgImageReader.h"
#include "engine/geometry/image/SgSGIReader.h"
#include "engine/geometry/image/SgSceneImageReader.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "engine/geometry/image/SgTGAReader.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"

namespace sg_image_loader_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;

// A reader of ".fake" files: reads the first byte of the file and either refuses, throws, or
// delivers a 1 x 1 RGB24 image of that byte. Every call is logged with the byte it saw first, so
// a test can tell that each reader got the file from its start.
class FakeReader : public SgImageReader {
public:
    // kRefuse throws a C string rather than a standard exception, so a test can see the loader
    // treat both kinds of throw as a refusal and move on.
    enum class Answer { kAccept, kRefuse, kThrow };

    // The log is not owned; the fixture's log_ outlives every loader, since loaders are built
    // inside each test body.
    FakeReader(std::string name, Answer answer, Calls* log)
        : SgImageReader("FakeReader"), name_(std::move(name)), answer_(answer), log_(log) {}

    // Matches in any letter case: the tests name a file picture.FAKE and look up .Fake, and both
    // reach these readers.
    bool CanRead(std::string_view extension) const override { return ExtensionIs(extension, ".fake"); }

    // Ignores reuse and builds a new one-level 1 x 1 RGB24 image whose first byte is the file's
    // first byte, e.g. 0x2A from "\x2A rest". For the throwing and refusing answers, Consult
    // throws before any image is made.
    SgPointer<SgPixelData> ReadFile(SgByteStream& input, SgPixelData* reuse) override {
        const std::uint8_t first = Consult(input, "file");
        SgPointer<SgPixelData> data = SgPixelData::Create(1, 1, SgPixelLayout::RGB24, 1);
        data->GetPixels()[0] = first;
        return data;
    }

protected:
    // Uses the first byte as both width and height, so a file starting with 0x2A gives 42 x 42,
    // flagged as mipmapped.
    std::optional<ImageHeader> ReadImageHeader(SgByteStream& input) override {
        const std::uint8_t side = Consult(input, "header");
        return ImageHeader{side, side, SgPixelLayout::RGB24, true};
    }

private:
    // Reads and logs first, then throws or returns, so the log shows that a reader was consulted
    // even when it fails.
    std::uint8_t Consult(SgByteStream& input, const char* what) {
        std::uint8_t first = 0;
        input.Read(&first, 1);
        log_->push_back(name_ + " " + what + " " + std::to_string(first));
        if (answer_ == Answer::kThrow) {
            throw std::runtime_error("broken file");
        }
        if (answer_ == Answer::kRefuse) {
            throw "read error";
        }
        return first;
    }

    std::string name_;
    Answer answer_;
    Calls* log_;
};

// A reader that refuses by its result rather than by throwing.
class RefusingReader : public SgImageReader {
public:
    explicit RefusingReader(Calls* log) : SgImageReader("RefusingReader"), log_(log) {}
    bool CanRead(std::string_view extension) const override { return ExtensionIs(extension, ".fake"); }
    // Logs without reading anything, so its entries carry no byte.
    SgPointer<SgPixelData> ReadFile(SgByteStream&, SgPixelData*) override {
        log_->push_back("refusing file");
        return nullptr;
    }

protected:
    std::optional<ImageHeader> ReadImageHeader(SgByteStream&) override {
        log_->push_back("refusing header");
        return std::nullopt;
    }

private:
    Calls* log_;
};

class SgImageLoaderTest : public EngineTest {
protected:
    // Registered once before the suite's first test, so the scene-file tests can load stream
    // records of pixel data and palettes.
    static void SetUpTestSuite() { RegisterEngineClasses(); }

    // A standard loader whose ".fake" readers are, in order: one refusing by its result, one
    // throwing, one accepting.
    SgPointer<SgStandardImageLoader> LoaderWithFakeReaders() {
        SgPointer<SgStandardImageLoader> loader = new SgStandardImageLoader;
        // AppendReader adds at the tail, after the built-in readers; none of those claims .fake,
        // so these three are the only readers asked for a .fake file.
        loader->AppendReader(std::make_unique<RefusingReader>(&log_));
        loader->AppendReader(std::make_unique<FakeReader>("throwing", FakeReader::Answer::kThrow, &log_));
        loader->AppendReader(std::make_unique<FakeReader>("accepting", FakeReader::Answer::kAccept, &log_));
        return loader;
    }

    // Each test gets its own directory; Write and File give back the path the loader is handed.
    TempDir dir_;
    // Shared by every fake reader a test builds; tests clear it between phases.
    Calls log_;
};

TEST_F(SgImageLoaderTest, ReadersAreTriedInOrderEachOnAFreshFile) {
    const SgPointer<SgStandardImageLoader> loader = LoaderWithFakeReaders();
    // The upper-case extension still selects the .fake readers; 0x2A is the 42 that the log and
    // pixel checks expect.
    const std::string file = dir_.Write("picture.FAKE", "\x2A rest");

    const SgPointer<SgPixelData> data = loader->ReadFile(file, nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetPixels()[0], 0x2A);
    // The refusing reader's null result and the throwing reader's exception both pass the file on.
    // The 42 in the last two entries shows that each reader began at the file's first byte, not
    // where the previous reader stopped.
    EXPECT_EQ(log_, (Calls{"refusing file", "throwing file 42", "accepting file 42"}));

    log_.clear();
    std::uint32_t width = 0, height = 0;
    SgPixelLayout layout;
    bool mipmapped = false;
    // ReadHeader walks the same readers in the same order; the accepting reader's 42 x 42 header
    // with mipmaps is what comes back.
    EXPECT_TRUE(loader->ReadHeader(file, width, height, layout, mipmapped));
    EXPECT_EQ(width, 42u);
    EXPECT_TRUE(mipmapped);
    EXPECT_EQ(log_, (Calls{"refusing header", "throwing header 42", "accepting header 42"}));
}

TEST_F(SgImageLoaderTest, FailedReadsGiveNothing) {
    const SgPointer<SgStandardImageLoader> loader = LoaderWithFakeReaders();
    // A missing file stops the walk at the first accepting reader.
    EXPECT_FALSE(loader->ReadFile(dir_.File("missing.fake"), nullptr));
    EXPECT_TRUE(log_.empty());
    // No reader for the extension.
    EXPECT_FALSE(loader->ReadFile(dir_.Write("picture.unknown", "x"), nullptr));
    EXPECT_FALSE(loader->ReadFile(dir_.Write("no-extension", "x"), nullptr));
    // Neither the missing file nor the two unmatched names left anything in the log.
    EXPECT_TRUE(log_.empty());

    // Every accepting reader refuses.
    SgPointer<SgStandardImageLoader> refusing = new SgStandardImageLoader;
    refusing->AppendReader(std::make_unique<RefusingReader>(&log_));
    refusing->AppendReader(std::make_unique<FakeReader>("refusing", FakeReader::Answer::kRefuse, &log_));
    // The second reader logs the byte 1 and then throws a C string; the loader swallows it and,
    // with no reader left, returns null.
    EXPECT_FALSE(refusing->ReadFile(dir_.Write("picture.fake", "\x01"), nullptr));
    EXPECT_EQ(log_, (Calls{"refusing file", "refusing file 1"}));
}

TEST_F(SgImageLoaderTest, ReaderLists) {
    const SgPointer<SgStandardImageLoader> standard = new SgStandardImageLoader;
    const std::vector<SgImageReader*> readers = standard->GetReaders();
    // From the head: scene file, TGA, SGI, DDS, BMP; extensions match in any letter case.
    ASSERT_EQ(readers.size(), 5u);
    EXPECT_NE(dynamic_cast<SgSceneImageReader*>(readers[0]), nullptr);
    EXPECT_NE(dynamic_cast<SgTGAReader*>(readers[1]), nullptr);
    EXPECT_NE(dynamic_cast<SgSGIReader*>(readers[2]), nullptr);
    EXPECT_NE(dynamic_cast<SgDDSReader*>(readers[3]), nullptr);
    EXPECT_NE(dynamic_cast<SgBMPReader*>(readers[4]), nullptr);
    // Lookups ignore letter case: .SCN, .TGA and .Rgba each find the reader at the position listed
    // above. .jpg finds none, because this list has no JPEG reader.
    EXPECT_EQ(standard->FindReader(".SCN"), readers[0]);
    EXPECT_EQ(standard->FindReader(".TGA"), readers[1]);
    EXPECT_EQ(standard->FindReader(".Rgba"), readers[2]);
    EXPECT_EQ(standard->FindReader(".dds"), readers[3]);
    EXPECT_EQ(standard->FindReader(".BMP"), readers[4]);
    EXPECT_EQ(standard->FindReader(".jpg"), nullptr);
    const std::uint32_t count = standard->GetReaderCount();
    // A null reader is refused and does not count, so the count grows by exactly the one real
    // reader.
    EXPECT_TRUE(standard->AppendReader(std::make_unique<RefusingReader>(&log_)));
    EXPECT_FALSE(standard->AppendReader(nullptr));
    EXPECT_EQ(standard->GetReaderCount(), count + 1);
    // The appended reader sits at the tail and is what .Fake finds, as no built-in reader claims
    // that extension.
    EXPECT_EQ(standard->FindReader(".Fake"), standard->GetReaders().back());

    // The plain loader has only its scene-file reader, and no list to add to.
    const SgPointer<SgImageLoader> plain = new SgImageLoader;
    ASSERT_EQ(plain->GetReaders().size(), 1u);
    EXPECT_NE(plain->FindReader(".scn"), nullptr);
    // The plain loader refuses additions, so a .fake file has no reader and reads as null.
    EXPECT_FALSE(plain->AppendReader(std::make_unique<RefusingReader>(&log_)));
    EXPECT_FALSE(plain->ReadFile(dir_.Write("picture.fake", "x"), nullptr));
}

TEST_F(SgImageLoaderTest, SceneFilesHoldingOnePixelDataObject) {
    const SgPointer<SgPixelData> image = SgPixelData::Create(4, 2, SgPixelLayout::RGBA32);
    for (std::size_t i = 0; i < image->GetPixels().size(); ++i) {
        image->GetPixels()[i] = static_cast<std::uint8_t>(i);
    }
    // Saves the given objects as the top objects of one scene stream, writes the bytes to a file
    // in the test directory, and returns its path.
    const auto save = [&](std::vector<SgObject*> tops, const char* name) {
        SgStream writer;
        for (SgObject* top : tops) {
            writer.InsertTopObject(top);
        }
        Bytes bytes;
        EXPECT_TRUE(writer.SaveToMemory(bytes));
        return dir_.Write(name, std::string(bytes.begin(), bytes.end()));
    };
    const std::string one = save({image.Get()}, "image.scn");
    const SgPointer<SgPalette> palette = new SgPalette;
    const std::string two = save({image.Get(), palette.Get()}, "two.scn");
    // The upper-case .SCN still selects the scene reader, so this file reaches it and is rejected
    // for holding a palette rather than pixel data.
    const std::string notPixels = save({palette.Get()}, "palette.SCN");

    // Both loaders carry the scene reader, so each must give the same answers.
    for (const SgPointer<SgImageLoader>& loader :
         {SgPointer<SgImageLoader>(new SgImageLoader), SgPointer<SgImageLoader>(new SgStandardImageLoader)}) {
        const SgPointer<SgPixelData> loaded = loader->ReadFile(one, nullptr);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->IsEqualTo(image));

        std::uint32_t width = 0, height = 0;
        SgPixelLayout layout;
        bool mipmapped = false;
        // The header comes from the stored pixel data: 4 x 2 RGBA32, and mipmapped for this image.
        ASSERT_TRUE(loader->ReadHeader(one, width, height, layout, mipmapped));
        EXPECT_EQ(width, 4u);
        EXPECT_EQ(height, 2u);
        EXPECT_EQ(layout, SgPixelLayout::RGBA32);
        EXPECT_TRUE(mipmapped);

        // A file is accepted only when it holds exactly one top object and that object is pixel
        // data. Two objects, a lone palette, or a few bytes that are not a whole stream each give
        // null.
        EXPECT_FALSE(loader->ReadFile(two, nullptr));
        EXPECT_FALSE(loader->ReadFile(notPixels, nullptr));
        EXPECT_FALSE(loader->ReadFile(dir_.Write("broken.scn", "Scenegraph"), nullptr));
    }
}

TEST_F(SgImageLoaderTest, TheCurrentLoader) {
    // Declared first, so it is destroyed after everything else in the test.
    const halvorn::test::ScopedCurrentImageLoader restore;
    // GetCurrent supplies a loader even before one is set, and repeated calls return the same one.
    SgImageLoader* first = SgImageLoader::GetCurrent();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SgImageLoader::GetCurrent(), first);
    // A count of 1 means the current slot holds the only reference.
    EXPECT_EQ(first->GetRefCount(), 1u);

    SgPointer<SgStandardImageLoader> standard = new SgStandardImageLoader;
    SgImageLoader::SetCurrent(standard);
    EXPECT_EQ(SgImageLoader::GetCurrent(), standard.Get());
    // Two references: the local pointer and the current slot. Setting the same loader again adds
    // no third, and setting null releases the slot's one.
    EXPECT_EQ(standard->GetRefCount(), 2u);
    SgImageLoader::SetCurrent(standard);
    EXPECT_EQ(standard->GetRefCount(), 2u);
    SgImageLoader::SetCurrent(nullptr);
    EXPECT_EQ(standard->GetRefCount(), 1u);

    // Backslash separators come back as forward slashes.
    EXPECT_EQ(SgImageLoader::PlatformFileName("Data\\Textures\\a.tga"), "Data/Textures/a.tga");
}

// --- Conversion through the loaders --------------------------------------------------------------

SgPointer<SgPixelData> Image(std::uint32_t width, std::uint32_t height, const SgPixelLayout& layout, const Bytes& bytes,
                             std::uint32_t levels = 1) {
    // Copies bytes over the start of GetPixels(); the vector must be no longer than that buffer.
    SgPointer<SgPixelData> data = SgPixelData::Create(width, height, layout, levels);
    std::copy(bytes.begin(), bytes.end(), data->GetPixels().begin());
    return data;
}

// Copies one level out, so a test can compare it with a Bytes literal.
Bytes LevelBytes(const SgPixelData& data, std::uint32_t level) {
    const auto bytes = data.GetLevelPixels(level);
    return Bytes(bytes.begin(), bytes.end());
}

// Builds a layout from a standard kind, for kinds such as DXT1 that are named by a kind number
// rather than a ready layout.
SgPixelLayout Standard(std::uint32_t kind) {
    SgPixelLayout layout;
    layout.SetStandard(kind);
    return layout;
}

TEST_F(SgImageLoaderTest, StandardConvertDecompressesBuildsMipmapsAndBumps) {
    const SgPointer<SgStandardImageLoader> loader = new SgStandardImageLoader;

    // A red DXT1 block (c0 0xF800, index 0) becomes RGBA32, or stays as it is for DXT1.
    const SgPointer<SgPixelData> dxt =
        Image(4, 4, Standard(SgPixelLayout::kDXT1), {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0});
    // The 8-byte block covers all 4 x 4 texels, giving 16 x 4 = 64 bytes. With index 0 everywhere,
    // the last texel starts at byte 15 x 4 = 60, and its first byte is c0's red, 0x1F shifted left
    // by 3 = 0xF8.
    const SgPointer<SgPixelData> decoded = loader->Convert(*dxt, SgPixelLayout::RGBA32, nullptr, false);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetLevelCount(), 1u);
    EXPECT_EQ(LevelBytes(*decoded, 0).size(), 64u);
    EXPECT_EQ(decoded->GetLevelPixels(0)[60], 0xF8);
    // With the same layout in and out, the result is a new object equal to the source, even though
    // mipmaps are asked for.
    const SgPointer<SgPixelData> kept = loader->Convert(*dxt, Standard(SgPixelLayout::kDXT1), nullptr, true);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept.Get(), dxt.Get());
    EXPECT_TRUE(kept->IsEqualTo(dxt));

    // A single level with mipmaps asked for: 2 x 1 RGB24 into RGB565 gets its 1 x 1 level.
    const SgPointer<SgPixelData> row = Image(2, 1, SgPixelLayout::RGB24, {0xF8, 0, 0, 0, 0, 0xF8});
    const SgPointer<SgPixelData> chain = loader->Convert(*row, SgPixelLayout::RGB565, nullptr, true);
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->GetLevelCount(), 2u);
    // (0xF8 + 0) / 2 = 0x7C: red 15 << 11, blue 15
    EXPECT_EQ(LevelBytes(*chain, 1), (Bytes{0x0F, 0x78}));
    // Without the mipmap request, the same conversion keeps its single level.
    EXPECT_EQ(loader->Convert(*row, SgPixelLayout::RGB565, nullptr, false)->GetLevelCount(), 1u);

    // A bump destination: red differences of an RGB24 or RGBA32 image.
    const SgPointer<SgPixelData> heights = Image(2, 1, SgPixelLayout::RGBA32, {7, 0, 0, 0x44, 3, 0, 0, 0x55});
    // The first pixel's 252 is 3 - 7 = -4 taken as a byte. The second byte of each pixel is 0, and
    // the second pixel repeats the first pixel's value.
    const SgPointer<SgPixelData> bump = loader->Convert(*heights, SgPixelLayout::BUMP16, nullptr, false);
    ASSERT_TRUE(bump);
    EXPECT_EQ(LevelBytes(*bump, 0), (Bytes{252, 0, 252, 0}));
    // BUMPLUMA32 adds each source pixel's alpha, 0x44 and 0x55, as its third byte, with a zero
    // after it.
    const SgPointer<SgPixelData> luma = loader->Convert(*heights, SgPixelLayout::BUMPLUMA32, nullptr, false);
    ASSERT_TRUE(luma);
    EXPECT_EQ(LevelBytes(*luma, 0), (Bytes{252, 0, 0x44, 0, 252, 0, 0x55, 0}));

    // A palette image without its palette converts to nothing.
    const SgPointer<SgPixelData> orphan = Image(2, 1, SgPixelLayout::PAL8, {0, 1});
    // The mipmapped RGB24 request and the single-level ARGB32 request fail the same way.
    EXPECT_FALSE(loader->Convert(*orphan, SgPixelLayout::RGB24, nullptr, true));
    EXPECT_FALSE(loader->Convert(*orphan, SgPixelLayout::ARGB32, nullptr, false));
    // Nor does a pair outside the table.
    EXPECT_FALSE(loader->Convert(*row, SgPixelLayout::PAL8, nullptr, false));
}

TEST_F(SgImageLoaderTest, StandardConvertFillsGivenPixelData) {
    const SgPointer<SgStandardImageLoader> loader = new SgStandardImageLoader;
    const SgPointer<SgPixelData> source = Image(2, 1, SgPixelLayout::RGB24, {0xF8, 0, 0, 0, 0, 0xF8});

    const SgPointer<SgPixelData> reuse = SgPixelData::Create(2, 1, SgPixelLayout::RGB565, 1);
    // Same size, layout and level count, so the given pixel data is filled and returned. 0xF8,0,0
    // packs to 0xF800 and 0,0,0xF8 to 0x001F, each stored low byte first.
    EXPECT_EQ(loader->Convert(*source, SgPixelLayout::RGB565, reuse, false).Get(), reuse.Get());
    EXPECT_EQ(LevelBytes(*reuse, 0), (Bytes{0x00, 0xF8, 0x1F, 0x00}));

    // With mipmaps asked for, one level is not enough to be reused.
    EXPECT_NE(loader->Convert(*source, SgPixelLayout::RGB565, reuse, true).Get(), reuse.Get());
    // Another size is not filled.
    const SgPointer<SgPixelData> wrongSize = SgPixelData::Create(4, 1, SgPixelLayout::RGB565, 1);
    // Width 4 against a 2-wide source, so a new object is made instead.
    const SgPointer<SgPixelData> fresh = loader->Convert(*source, SgPixelLayout::RGB565, wrongSize, false);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.Get(), wrongSize.Get());

    // The mipmap chain of a palette image is built straight into the given RGB24 pixel data,
    // which is then the result.
    const SgPointer<SgPixelData> indexed = Image(2, 1, SgPixelLayout::PAL8, {1, 1});
    // Entry 0 stays zero. Both indices point at entry 1, so averaging the two equal pixels gives
    // entry 1 again, and RGB24 drops its alpha of 40.
    const SgPalette::Entry entries[2] = {{}, {10, 20, 30, 40}};
    indexed->SetPalette(new SgPalette(entries, false));
    // Create without a level count gives a chain deep enough for level 1 to exist, so this pixel
    // data can take the mipmaps.
    const SgPointer<SgPixelData> chain = SgPixelData::Create(2, 1, SgPixelLayout::RGB24);
    EXPECT_EQ(loader->Convert(*indexed, SgPixelLayout::RGB24, chain, true).Get(), chain.Get());
    EXPECT_EQ(LevelBytes(*chain, 1), (Bytes{10, 20, 30}));
}

TEST_F(SgImageLoaderTest, PlainConvertOnlyCopies) {
    const SgPointer<SgImageLoader> loader = new SgImageLoader;
    // Two levels, so the reuse cases below differ in level count from it.
    const SgPointer<SgPixelData> source = Image(2, 1, SgPixelLayout::RGB24, {1, 2, 3, 4, 5, 6}, 2);
    // The plain loader converts only between equal layouts.
    EXPECT_TRUE(loader->CanConvert(SgPixelLayout::RGB24, SgPixelLayout::RGB24));
    EXPECT_FALSE(loader->CanConvert(SgPixelLayout::RGB24, SgPixelLayout::RGBA32));
    EXPECT_FALSE(loader->Convert(*source, SgPixelLayout::RGBA32, nullptr, false));
    // Passing the source itself as the pixel data to fill gives it straight back.
    EXPECT_EQ(loader->Convert(*source, SgPixelLayout::RGB24, source, false).Get(), source.Get());

    const SgPointer<SgPixelData> fewer = SgPixelData::Create(2, 1, SgPixelLayout::RGB24, 1);
    // Fewer levels than the source is no bar here: fewer gets level 0's six bytes and is returned.
    EXPECT_EQ(loader->Convert(*source, SgPixelLayout::RGB24, fewer, false).Get(), fewer.Get());
    EXPECT_EQ(LevelBytes(*fewer, 0), (Bytes{1, 2, 3, 4, 5, 6}));

    // With nothing to fill, a new copy equal to the source is made.
    const SgPointer<SgPixelData> copy = loader->Convert(*source, SgPixelLayout::RGB24, nullptr, false);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), source.Get());
    EXPECT_TRUE(copy->IsEqualTo(source));
}

TEST_F(SgImageLoaderTest, LayoutsForTexturePreferences) {
    const SgPointer<SgStandardImageLoader> loader = new SgStandardImageLoader;
    struct Case {
        std::uint32_t pixelLayout, alphaPreference;
        bool alphaWanted;
        // file is what GetFileLayout should return, nullopt where it gives none; device is what
        // GetDeviceLayout should return, and every row has one.
        std::optional<SgPixelLayout> file, device;
    };
    // Rows that share a pixel-layout preference show the alpha inputs alone switching the result.
    // For preference 1, the device layout goes from ARGB1555 at alpha preference 1 to ARGB4444 at
    // 3, and to RGB565 when alpha is not wanted.
    const Case cases[] = {
        {0, 3, true, SgPixelLayout::PALA8, SgPixelLayout::PALA8},
        {0, 0, true, SgPixelLayout::PAL8, SgPixelLayout::PALA8},
        {0, 3, false, SgPixelLayout::PAL8, SgPixelLayout::PAL8},
        {1, 1, true, SgPixelLayout::ABGR1555, SgPixelLayout::ARGB1555},
        {1, 3, true, SgPixelLayout::ABGR1555, SgPixelLayout::ARGB4444},
        {1, 3, false, SgPixelLayout::XBGR1555, SgPixelLayout::RGB565},
        {2, 3, false, SgPixelLayout::RGBA32, SgPixelLayout::XRGB32},
        {2, 0, true, SgPixelLayout::RGBA32, SgPixelLayout::ARGB32},
        {3, 1, true, std::nullopt, SgPixelLayout::ARGB1555},
        {3, 3, false, std::nullopt, SgPixelLayout::RGB565},
        {5, 3, true, SgPixelLayout::RGBA32, SgPixelLayout::ARGB32},
        {5, 0, true, SgPixelLayout::RGB24, SgPixelLayout::ARGB32},
        {5, 3, false, SgPixelLayout::RGB24, SgPixelLayout::XRGB32},
        {4, 3, false, std::nullopt, SgPixelLayout::XRGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixelLayout << " " << c.alphaPreference << " " << c.alphaWanted);
        // The middle field is held at 2 in every case; only the layout preference, the alpha
        // preference and whether alpha is wanted vary.
        const SgTexture::FormatPreferences preferences{c.pixelLayout, 2, c.alphaPreference};
        EXPECT_EQ(loader->GetFileLayout(preferences, c.alphaWanted), c.file);
        EXPECT_EQ(loader->GetDeviceLayout(preferences, c.alphaWanted), c.device);
    }
}

}  // namespace

}  // namespace sg_image_loader_test
