/*
 * Checks SgPixelData: how level tables are laid out (chain length, per-level sizes and offsets,
 * compressed block sizes), which tables Create refuses, pixel addressing, deep copies and
 * equality, and loading and saving through SgStream. Scene files are built byte by byte with
 * SceneBytes from a Record, so a single stored field can be changed and the load checked for
 * failure. The fixture registers the engine classes once for the suite, before SgStream is used to
 * create objects by their stored class names.
 */
#include "engine/geometry/image/SgPixelData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"

namespace sg_pixel_data_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;

// The palette-link value a record uses for no palette.
constexpr std::uint32_t kNone = SceneBytes::kNone;

class SgPixelDataTest : public EngineTest {
protected:
    // gtest runs this once, before the suite's first test.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// --- Level tables --------------------------------------------------------------------------------

TEST_F(SgPixelDataTest, FullChainLength) {
    // Each case gives the sides and the full-chain level count expected for them.
    struct Case {
        std::uint32_t width, height, levels;
    };
    // Sides such as 256 x 64 halve down to 1, giving 9 levels. A side of 100 gives only one level,
    // a zero side gives none, and 1 x 8 gives 4.
    const Case cases[] = {{256, 64, 9}, {100, 64, 1}, {64, 100, 1}, {1, 1, 1},
                          {0, 16, 0},   {16, 0, 0},   {1, 8, 4},    {8192, 2, 14}};
    for (const Case& c : cases) {
        EXPECT_EQ(SgPixelData::FullChainLength(c.width, c.height), c.levels) << c.width << " x " << c.height;
    }
}

// The smaller side stops at 1 while the larger keeps halving: 4 x 1, then 2 x 1, then 1 x 1.
TEST_F(SgPixelDataTest, FullChainOf256By64) {
    const SgPointer<SgPixelData> data = SgPixelData::Create(256, 64, SgPixelLayout::RGB24);
    ASSERT_TRUE(data);
    const std::uint32_t sizes[9][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4},
                                       {8, 2},    {4, 1},    {2, 1},   {1, 1}};
    ASSERT_EQ(data->GetLevelCount(), 9u);
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data->GetWidth(i), sizes[i][0]);
        EXPECT_EQ(data->GetHeight(i), sizes[i][1]);
        EXPECT_EQ(data->GetLevelOffset(i), offset);
        offset += sizes[i][0] * sizes[i][1] * 3;
    }
    // The offset one past the last level equals the total size, so level i's bytes always lie
    // between offsets i and i + 1.
    EXPECT_EQ(data->GetLevelOffset(9), offset);
    EXPECT_EQ(data->GetTotalSize(), offset);
    EXPECT_EQ(data->GetPixels().size(), offset);
    EXPECT_EQ(data->GetBytesPerPixel(), 3u);
    // New pixel data starts at revision 1.
    EXPECT_EQ(data->GetRevision(), 1u);
}

// A level count of 0 asks for the full chain.
TEST_F(SgPixelDataTest, LevelSizesByLayout) {
    struct Case {
        const char* name;
        std::uint32_t width, height, levels;
        SgPixelLayout layout;
        std::uint32_t total;
    };
    SgPixelLayout dxt1, dxt3, dxt5;
    dxt1.SetStandard(SgPixelLayout::kDXT1);
    dxt3.SetStandard(SgPixelLayout::kDXT3);
    dxt5.SetStandard(SgPixelLayout::kDXT5);
    // DXT1 takes 8 bytes per 4 x 4 block, and DXT3 and DXT5 take 16. A 5 x 5 image rounds up to 2
    // x 2 blocks, giving 64 bytes.
    const Case cases[] = {
        {"100 x 64 gets one level", 100, 64, 0, SgPixelLayout::RGBA32, 100 * 64 * 4},
        {"DXT1 2 x 2 is one block", 2, 2, 1, dxt1, 8},
        {"DXT5 5 x 5 is four blocks", 5, 5, 1, dxt5, 64},
        // 8 x 8, 4 x 4, 2 x 2, 1 x 1: 4 + 1 + 1 + 1 blocks
        {"DXT3 chain keeps whole blocks", 8, 8, 0, dxt3, 7 * 16},
        {"PAL8 chain", 4, 2, 0, SgPixelLayout::PAL8, 8 + 2 + 1},
        {"RGB565 explicit levels", 4, 4, 2, SgPixelLayout::RGB565, 32 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SgPointer<SgPixelData> data = SgPixelData::Create(c.width, c.height, c.layout, c.levels);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetTotalSize(), c.total);
        EXPECT_EQ(data->GetPixels().size(), c.total);
    }
}

// Create returns null when no valid table fits the request.
TEST_F(SgPixelDataTest, ImpossibleTablesAreRefused) {
    struct Case {
        const char* name;
        std::uint32_t width, height, levels;
        SgPixelLayout layout;
    };
    // A 4 x 4 image has only 3 levels, and a 12-bit layout has no whole byte count.
    const Case cases[] = {
        {"side above the limit", SgPixelData::kMaxSide + 1, 1, 1, SgPixelLayout::RGB24},
        {"more levels than halvings", 4, 4, 4, SgPixelLayout::RGB24},
        {"zero side with a level", 0, 4, 1, SgPixelLayout::RGB24},
        {"layout without a byte size", 4, 4, 1, SgPixelLayout()},
        {"12-bit layout", 4, 4, 1, SgPixelLayout::FromMasks(0xF, 0xF0, 0xF00, 0, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SgPixelData::Create(c.width, c.height, c.layout, c.levels));
    }
    // A zero side with the full chain is pixel data without levels.
    const SgPointer<SgPixelData> empty = SgPixelData::Create(0, 0, SgPixelLayout::RGB24);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetLevelCount(), 0u);
    EXPECT_TRUE(empty->GetPixels().empty());
    // The largest image is allowed, with both sides at the limit's chain.
    EXPECT_EQ(SgPixelData::FullChainLength(SgPixelData::kMaxSide, 1), 14u);
}

// For the 4 x 2 RGB24 chain, a pixel's address is the base plus the level offset plus (y * width +
// x) * 3.
TEST_F(SgPixelDataTest, PixelAddresses) {
    const SgPointer<SgPixelData> data = SgPixelData::Create(4, 2, SgPixelLayout::RGB24);
    ASSERT_TRUE(data);
    std::uint8_t* base = data->GetPixels().data();
    EXPECT_EQ(data->GetPixelAddress(0, 0), base);
    // Row 1, column 1 is 4 + 1 = 5 pixels in, which is 15 bytes.
    EXPECT_EQ(data->GetPixelAddress(1, 1), base + (4 + 1) * 3);
    // level 1 is 2 x 1 and starts after 4 x 2 pixels
    EXPECT_EQ(data->GetPixelAddress(1, 0, 1), base + 24 + 3);
    // Coordinates outside the level give nullptr rather than an address.
    EXPECT_EQ(data->GetPixelAddress(4, 0), nullptr);
    EXPECT_EQ(data->GetPixelAddress(0, 2), nullptr);
    // Level 3 is one past the last of the three levels.
    EXPECT_EQ(data->GetPixelAddress(0, 0, 3), nullptr);
    // The last level is 1 x 1, so 3 bytes; the index past it gives an empty span.
    EXPECT_EQ(data->GetLevelPixels(2).size(), 3u);
    EXPECT_TRUE(data->GetLevelPixels(3).empty());
    // Levels 4 x 2, 2 x 1, 1 x 1; the index just past the last level has no size.
    const std::uint32_t levelSizes[] = {24, 6, 3, 0, 0};
    for (std::uint32_t level = 0; level < 5; ++level) {
        EXPECT_EQ(data->GetLevelSize(level), levelSizes[level]) << "level " << level;
    }

    // Compressed data has no per-pixel address, though its level bytes can still be reached.
    SgPixelLayout dxt1;
    dxt1.SetStandard(SgPixelLayout::kDXT1);
    const SgPointer<SgPixelData> compressed = SgPixelData::Create(4, 4, dxt1, 1);
    ASSERT_TRUE(compressed);
    EXPECT_EQ(compressed->GetPixelAddress(0, 0), nullptr);
    EXPECT_EQ(compressed->GetLevelPixels(0).size(), 8u);
}

// PAL8 with the full chain gives 4 + 1 bytes, so index 4 is the 1 x 1 level's only byte.
TEST_F(SgPixelDataTest, CopiesAreDeepAndEqual) {
    const SgPointer<SgPixelData> data = SgPixelData::Create(2, 2, SgPixelLayout::PAL8);
    ASSERT_TRUE(data);
    data->GetPixels()[0] = 7;
    SgPalette::Entry entries[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    data->SetPalette(new SgPalette(entries, false));

    // The copy constructor duplicates both the pixel bytes and the palette.
    const SgPointer<SgPixelData> copy = new SgPixelData(*data);
    EXPECT_TRUE(copy->IsEqualTo(data));
    // Equal yet separate, so a change to the copy cannot reach the original.
    EXPECT_NE(copy->GetPalette(), data->GetPalette());
    EXPECT_NE(copy->GetPixels().data(), data->GetPixels().data());

    // A single changed pixel byte breaks equality.
    copy->GetPixels()[4] = 1;
    EXPECT_FALSE(copy->IsEqualTo(data));
    copy->GetPixels()[4] = data->GetPixels()[4];
    // A changed palette entry also breaks equality, even after the pixel byte is restored.
    copy->GetPalette()->SetEntry(200, {0, 0, 0, 1});
    EXPECT_FALSE(copy->IsEqualTo(data));
    // Having a palette on one side only breaks equality too.
    copy->SetPalette(nullptr);
    EXPECT_FALSE(copy->IsEqualTo(data));
    EXPECT_FALSE(data->IsEqualTo(nullptr));

    // AddViewerStrings is expected to end with the class heading.
    SgViewerStrings lines;
    data->AddViewerStrings(lines);
    EXPECT_EQ(lines.back(), "--- SgPixelData ---");
}

// --- Scene records -------------------------------------------------------------------------------

// One stored pixel-data record, field by field as the file holds it.
struct Record {
    // The default values describe a 2 x 1 RGB24 image with one level and 6 pixel bytes, no
    // palette, and fields in the order AppendRecord writes them.
    std::uint32_t kind = 0;
    std::uint32_t masks[4] = {0xFF, 0xFF00, 0xFF0000, 0};
    std::uint32_t bits = 24;
    std::uint32_t keyA = SgPixelLayout::RGB24.GetKeyA();
    std::uint32_t keyB = SgPixelLayout::RGB24.GetKeyB();
    std::uint32_t palette = kNone;
    std::uint32_t levelCount = 1;
    std::uint32_t bytesPerPixel = 3;
    // Each level is width, height, then byte offset into the pixels.
    std::vector<SgPixelData::Level> levels = {{2, 1, 0}};
    // Pixel byte count, written ahead of the bytes themselves.
    std::uint32_t total = 6;
    std::vector<std::uint8_t> pixels = {10, 20, 30, 40, 50, 60};
};

// Writes fields exactly as given, so tests can build records that contradict themselves.
void AppendRecord(SceneBytes& b, const Record& r) {
    // The class name leads the record, so the stream can pick the class to create.
    b.String("SgPixelData").U32(r.kind);
    for (const std::uint32_t mask : r.masks) {
        b.U32(mask);
    }
    b.U32(r.bits).U32(r.keyA).U32(r.keyB).U32(r.palette).U32(r.levelCount).U32(r.bytesPerPixel);
    for (const SgPixelData::Level& level : r.levels) {
        b.U32(level.width).U32(level.height).U32(level.offset);
    }
    b.U32(r.total);
    for (const std::uint8_t byte : r.pixels) {
        b.U8(byte);
    }
}

// A one-object file. The trailing words are set to 1, 1 in the palette test to make its second
// record the top object, so 1, 0 here names this record.
SceneBytes OneRecordFile(const Record& r) {
    SceneBytes b;
    b.Header(1);
    AppendRecord(b, r);
    b.U32(1).U32(0);
    return b;
}

// A 2 x 2 RGBA32 image with its 1 x 1 level.
Record MipmappedRecord() {
    // Kind 1 with RGBA32 masks, bit count and keys.
    Record r;
    r.kind = 1;
    r.masks[3] = 0xFF000000;
    r.bits = 32;
    r.keyA = SgPixelLayout::RGBA32.GetKeyA();
    r.keyB = SgPixelLayout::RGBA32.GetKeyB();
    r.levelCount = 2;
    r.bytesPerPixel = 4;
    // Level 1 starts after 2 * 2 * 4 = 16 bytes and adds 4, for a total of 20.
    r.levels = {{2, 2, 0}, {1, 1, 16}};
    r.total = 20;
    r.pixels.clear();
    for (std::uint8_t i = 0; i < 20; ++i) {
        r.pixels.push_back(i);
    }
    return r;
}

// Both the plain and the mipmapped record must load and then save back to the identical file.
TEST_F(SgPixelDataTest, RecordsLoadAndSaveByteForByte) {
    for (const Record& record : {Record{}, MipmappedRecord()}) {
        // LoadFromMemory reports failure details through GetLastResult.
        const SceneBytes file = OneRecordFile(record);
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromMemory(file.Span())) << stream.GetLastResult().detail;
        auto* data = SgDynamicCast<SgPixelData>(stream.GetTopObject(0));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetLevelCount(), record.levelCount);
        EXPECT_EQ(data->GetWidth(0), record.levels[0].width);
        EXPECT_EQ(data->GetLayout().GetKeyA(), record.keyA);
        EXPECT_EQ(std::vector<std::uint8_t>(data->GetPixels().begin(), data->GetPixels().end()), record.pixels);
        EXPECT_EQ(data->GetPalette(), nullptr);
        EXPECT_EQ(data->GetRevision(), 1u);

        SgStream writer;
        // Only the loaded object is inserted, so the saved file is rebuilt from its state alone.
        writer.InsertTopObject(data);
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(writer.SaveToMemory(saved));
        // Byte equality shows that every stored field, including the level table, is written as it
        // was read.
        EXPECT_EQ(saved, file.Bytes());
    }
}

// Every case changes the valid mipmapped record in one way. Loading must then fail and leave no
// top objects.
TEST_F(SgPixelDataTest, RecordsWhoseTableDoesNotFollowFromTheImageFail) {
    struct Case {
        const char* name;
        Record record;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the mipmapped record.
    auto add = [&](const char* name, auto change) {
        Record r = MipmappedRecord();
        change(r);
        cases.push_back({name, r});
    };
    // Level 1 must start at 16, directly after level 0.
    add("level offset moved", [](Record& r) { r.levels[1].offset = 12; });
    add("level width not halved", [](Record& r) { r.levels[1].width = 2; });
    add("total larger than the levels", [](Record& r) {
        r.total = 24;
        r.pixels.resize(24);
    });
    add("total smaller than the levels", [](Record& r) {
        r.total = 16;
        r.pixels.resize(16);
    });
    add("pixel bytes cut short", [](Record& r) { r.pixels.resize(10); });
    add("bytes per pixel not those of the layout", [](Record& r) { r.bytesPerPixel = 3; });
    add("keys of another layout", [](Record& r) { r.keyA = SgPixelLayout::RGB24.GetKeyA(); });
    // The low five bits of keyA are also set to 12, alongside the kind field.
    add("unknown kind", [](Record& r) {
        r.kind = 12;
        r.keyA = (r.keyA & ~0x1Fu) | 12;
    });
    // A 2 x 2 image has only two levels, so a third is refused even with consistent offsets and
    // total.
    add("more levels than halvings", [](Record& r) {
        r.levelCount = 3;
        r.levels.push_back({1, 1, 20});
        r.total = 24;
        r.pixels.resize(24);
    });
    // The table and bytes still hold two levels; only the level count is too large.
    add("level count of a huge image", [](Record& r) { r.levelCount = 0xFFFFFFFF; });
    add("side above the limit", [](Record& r) {
        r.levelCount = 1;
        r.levels = {{SgPixelData::kMaxSide * 2, 1, 0}};
        r.total = SgPixelData::kMaxSide * 2 * 4;
        r.pixels.resize(r.total);
    });
    // Zero levels with four pixel bytes; the total must follow from the table.
    add("no levels but pixel bytes", [](Record& r) {
        r.levelCount = 0;
        r.levels.clear();
        r.total = 4;
        r.pixels.resize(4);
    });
    // Each file is built with OneRecordFile from the changed record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneBytes file = OneRecordFile(c.record);
        SgStream stream;
        // A refused record must not leave any top object behind in the stream.
        EXPECT_FALSE(stream.LoadFromMemory(file.Span()));
        EXPECT_EQ(stream.GetTopObjectCount(), 0u);
    }
}

// Two records: a palette at index 0, then pixel data that links to it.
TEST_F(SgPixelDataTest, PaletteLinksResolveToPalettesOnly) {
    SceneBytes b;
    b.Header(2);
    // The palette record has a byte, an entry count of 256, then four bytes per entry.
    b.String("SgPalette").U8(0).U32(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Entry i is {i, 1, 2, 255}, so the entry read back shows which index was used.
        b.U8(static_cast<std::uint8_t>(i)).U8(1).U8(2).U8(255);
    }
    Record r;
    // A one-byte palettised layout; keyA and keyB are the stored values this record needs.
    r.kind = 2;
    r.masks[0] = r.masks[1] = r.masks[2] = 0;
    r.bits = 8;
    r.keyA = 0x22;
    r.keyB = 0;
    // Links to record 0, the palette.
    r.palette = 0;
    r.bytesPerPixel = 1;
    r.total = 2;
    r.pixels = {9, 200};
    AppendRecord(b, r);
    // The record at index 1, the pixel data, is the top object.
    b.U32(1).U32(1);

    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* data = SgDynamicCast<SgPixelData>(stream.GetTopObject(0));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->GetPalette(), nullptr);
    // Index 200's entry comes back as {200, 1, 2, 255}, so the link went to the stored palette.
    EXPECT_EQ(data->GetPalette()->GetEntry(200), (SgPalette::Entry{200, 1, 2, 255}));

    // The same record linking to itself as its palette fails.
    Record self = r;
    // In a one-record file, link 0 is the pixel data itself, which is not a palette.
    self.palette = 0;
    SgStream other;
    // A link to a record of another class fails the whole load.
    EXPECT_FALSE(other.LoadFromMemory(OneRecordFile(self).Span()));
}

// Under the old header, stored layouts with red in the high byte are read as RGB24 or RGBA32, and
// the pixel bytes are kept as stored.
TEST_F(SgPixelDataTest, OldFilesWithRedInTheHighByteReadAsRGB) {
    // One-line header whose version word is 3.3.0.8: no object count, the text-header record rules.
    const auto oldFile = [](const Record& r) {
        // Old header line, then a version word, then name-tagged top-level and end records.
        SceneBytes b;
        // A value below the current format changes how the following records are read.
        b.Line("Scenegraph File Format, Version 4.0.0.2").U32(0x03030008);
        b.String("Top Level Object");
        AppendRecord(b, r);
        b.String("End Of File");
        return b;
    };
    Record rgb;
    // Swaps the red and blue masks; the keys come from the same masks, so the record agrees with
    // itself.
    rgb.masks[0] = 0xFF0000;
    rgb.masks[2] = 0xFF;
    const SgPixelLayout oldRGB = SgPixelLayout::FromMasks(0xFF0000, 0xFF00, 0xFF, 0, 24);
    rgb.keyA = oldRGB.GetKeyA();
    rgb.keyB = oldRGB.GetKeyB();

    // The RGBA case uses the mipmapped record, so the level table is also read under the old
    // rules.
    Record rgba = MipmappedRecord();
    const SgPixelLayout oldRGBA = SgPixelLayout::FromMasks(0xFF000000, 0xFF0000, 0xFF00, 0xFF, 32);
    rgba.masks[0] = 0xFF000000;
    rgba.masks[1] = 0xFF0000;
    rgba.masks[2] = 0xFF00;
    rgba.masks[3] = 0xFF;
    rgba.keyA = oldRGBA.GetKeyA();
    rgba.keyB = oldRGBA.GetKeyB();

    struct Case {
        Record record;
        SgPixelLayout expected;
    };
    // Each case pairs an old-style record with the layout it must be read as.
    for (const Case& c : {Case{rgb, SgPixelLayout::RGB24}, Case{rgba, SgPixelLayout::RGBA32}}) {
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromMemory(oldFile(c.record).Span())) << stream.GetLastResult().detail;
        auto* data = SgDynamicCast<SgPixelData>(stream.GetTopObject(0));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetLayout(), c.expected);
        EXPECT_EQ(std::vector<std::uint8_t>(data->GetPixels().begin(), data->GetPixels().end()), c.record.pixels);

        // Current files keep the layout as stored.
        SgStream current;
        ASSERT_TRUE(current.LoadFromMemory(OneRecordFile(c.record).Span()));
        // The same record under the current header keeps its stored layout, which differs from the
        // expected one.
        EXPECT_NE(SgDynamicCast<SgPixelData>(current.GetTopObject(0))->GetLayout(), c.expected);
    }
}

// Only the pixel data is inserted, yet saving must also write its palette so that a reload can
// resolve the link.
TEST_F(SgPixelDataTest, SavingRegistersThePalette) {
    const SgPointer<SgPixelData> data = SgPixelData::Create(1, 1, SgPixelLayout::PALA8);
    ASSERT_TRUE(data);
    const SgPalette::Entry entry{1, 2, 3, 4};
    // A one-entry palette flagged with alpha.
    data->SetPalette(new SgPalette(std::span(&entry, 1), true));
    SgStream writer;
    writer.InsertTopObject(data);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(writer.SaveToMemory(saved));

    SgStream reader;
    // The reload succeeding shows that the palette record was written and the link resolved.
    ASSERT_TRUE(reader.LoadFromMemory(saved)) << reader.GetLastResult().detail;
    auto* loaded = SgDynamicCast<SgPixelData>(reader.GetTopObject(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsEqualTo(data));
    // The palette's alpha flag survives the save and reload.
    EXPECT_TRUE(loaded->GetPalette()->HasAlpha());
}

}  // namespace

}  // namespace sg_pixel_data_test
