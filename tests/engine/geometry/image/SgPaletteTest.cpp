/*
 * Checks the palette object: which constructions tell a renderer, how entries beyond a given table
 * read, membership in the global palette list, assignment, equality, and the stream record. A
 * RecordingRenderer that is alive during a test logs each palette it is told about. CountedData
 * shows when a palette deletes its renderer data, and InList walks the list from GetListHead. The
 * record test builds bytes by hand, loads them, and compares a re-save byte for byte.
 */
#include "engine/geometry/image/SgPalette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SceneBytes.h"

namespace sg_palette_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::RecordingRenderer;
using halvorn::test::SceneBytes;
using Calls = std::vector<std::string>;

class SgPaletteTest : public EngineTest {
protected:
    // Registered before the first test, so streams can load SgPalette records.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// Counts its own destruction, so a test can see when the palette deletes it.
class CountedData : public SgPalette::RendererData {
public:
    explicit CountedData(int* deleted) : deleted_(deleted) {}
    // Bumps the counter it was given; the test owns that counter, which must outlive the data.
    ~CountedData() override { ++*deleted_; }

private:
    int* deleted_;
};

bool InList(const SgPalette* palette) {
    // A linear walk through GetListNext until it reaches null.
    for (SgPalette* p = SgPalette::GetListHead(); p != nullptr; p = p->GetListNext()) {
        if (p == palette) {
            return true;
        }
    }
    return false;
}

TEST_F(SgPaletteTest, RenderersAreToldOfCreatedPalettes) {
    const SgPointer<RecordingRenderer> renderer = new RecordingRenderer("r");
    const SgPalette::Entry entries[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const SgPointer<SgPalette> made = new SgPalette(entries, true);
    EXPECT_EQ(renderer->GetCalls(), (Calls{"r palette"}));
    // The subject logged last is the palette just made.
    EXPECT_EQ(renderer->GetSubjects().back(), made.Get());
    EXPECT_TRUE(made->HasAlpha());
    EXPECT_EQ(made->GetEntry(2), entries[2]);
    // Entries beyond the table given are zero.
    EXPECT_EQ(made->GetEntry(3), SgPalette::Entry{});
    // Index 256 also reads as zero rather than failing.
    EXPECT_EQ(made->GetEntry(256), SgPalette::Entry{});

    // Copy construction tells the renderer too, so the call count reaches two.
    SgPointer<SgPalette> copy = new SgPalette(*made);
    EXPECT_EQ(renderer->GetCalls().size(), 2u);
    EXPECT_TRUE(copy->IsEqualTo(made));

    // The streaming constructor leaves telling to the create function.
    const SgPointer<SgPalette> empty = new SgPalette;
    EXPECT_EQ(renderer->GetCalls().size(), 2u);
    EXPECT_FALSE(empty->HasAlpha());
    // A new palette starts at revision 1.
    EXPECT_EQ(empty->GetRevision(), 1u);

    EXPECT_TRUE(InList(made) && InList(copy) && InList(empty));
    const SgPalette* gone = copy.Get();
    // Dropping the last reference destroys the copy and takes it out of the list; the other
    // palettes stay.
    copy = nullptr;
    EXPECT_FALSE(InList(gone));
    EXPECT_TRUE(InList(made) && InList(empty));
}

TEST_F(SgPaletteTest, AssignmentReplacesEntriesAndRendererData) {
    const SgPalette::Entry red{255, 0, 0, 255};
    const SgPointer<SgPalette> target = new SgPalette(std::span(&red, 1), false);
    const SgPointer<SgPalette> source = new SgPalette(std::span(&red, 1), true);
    source->SetEntry(7, {1, 1, 1, 1});
    int deleted = 0;
    target->SetRendererData(std::make_unique<CountedData>(&deleted));
    // Raises the revision from 1 to 2, and self-assignment must keep that value.
    target->MarkChanged();

    *target = *target;
    // Self-assignment changes nothing: the renderer data is not deleted, and the revision stays 2.
    EXPECT_EQ(deleted, 0);
    EXPECT_NE(target->GetRendererData(), nullptr);
    EXPECT_EQ(target->GetRevision(), 2u);

    *target = *source;
    // Assigning another palette deletes the old renderer data exactly once and leaves none, and
    // the revision reads 1 again.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(target->GetRendererData(), nullptr);
    EXPECT_EQ(target->GetRevision(), 1u);
    EXPECT_TRUE(target->IsEqualTo(source));
}

TEST_F(SgPaletteTest, EqualityLooksAtEveryEntryAndTheAlphaFlag) {
    const SgPointer<SgPalette> a = new SgPalette;
    const SgPointer<SgPalette> b = new SgPalette;
    EXPECT_TRUE(a->IsEqualTo(b));
    // One differing byte at entry 200 is enough to make the palettes unequal.
    b->SetEntry(200, {0, 0, 1, 0});
    EXPECT_FALSE(a->IsEqualTo(b));
    b->SetEntry(200, {});
    b->SetHasAlpha(true);
    EXPECT_FALSE(a->IsEqualTo(b));
    // Comparing with null gives false.
    EXPECT_FALSE(a->IsEqualTo(nullptr));
    SgViewerStrings lines;
    a->AddViewerStrings(lines);
    // The class's own heading is the last line it appends.
    EXPECT_EQ(lines.back(), "--- SgPalette ---");
}

TEST_F(SgPaletteTest, RecordsHoldAllEntriesWhateverTheirCountSays) {
    // has alpha 1, count 16, then 256 entries of (i, 255 - i, 7, i / 2)
    SceneBytes b;
    // The count field says 16, but 256 entries follow, and all of them are read.
    b.Header(1).String("SgPalette").U8(1).U32(16);
    for (std::uint32_t i = 0; i < 256; ++i) {
        b.U8(static_cast<std::uint8_t>(i))
            .U8(static_cast<std::uint8_t>(255 - i))
            .U8(7)
            .U8(static_cast<std::uint8_t>(i / 2));
    }
    b.U32(1).U32(0);

    const SgPointer<RecordingRenderer> renderer = new RecordingRenderer("r");
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* palette = SgDynamicCast<SgPalette>(stream.GetTopObject(0));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(renderer->GetCalls(), (Calls{"r palette"}));
    EXPECT_TRUE(palette->HasAlpha());
    // Entry 255 is 255, then 255 - 255 = 0, then 7, then 255 / 2 = 127.
    EXPECT_EQ(palette->GetEntry(255), (SgPalette::Entry{255, 0, 7, 127}));

    // Saved again, the count reads 256.
    SgStream writer;
    writer.InsertTopObject(palette);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(writer.SaveToMemory(saved));
    std::vector<std::uint8_t> expected = b.Bytes();
    // 48 + 4 + 9 + 1 = 62.
    const std::size_t countAt = 48 + 4 + 9 + 1;  // header, class name, has alpha
    // 256 little-endian is 00 01 00 00, so only the two low bytes differ from 16's 10 00 00 00.
    expected[countAt] = 0;
    expected[countAt + 1] = 1;
    EXPECT_EQ(saved, expected);

    // A record cut inside its entries fails the load.
    SgStream cut;
    // Dropping 300 bytes from the end cuts into the 1024 bytes of entries, since only 8 bytes
    // follow them.
    EXPECT_FALSE(cut.LoadFromMemory(std::span(b.Bytes()).first(b.Size() - 300)));
}

}  // namespace

}  // namespace sg_palette_test
