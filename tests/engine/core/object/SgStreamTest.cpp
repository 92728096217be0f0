/*
 * Exercises SgStream loading and saving of scene files built byte by byte. SceneBytes writes the
 * layout with counts: a header with the record count, then records each named by a class string,
 * then the top-level count and ids. LegacySceneWriter writes the text-header layout, whose records
 * carry identity words. Each test loads from memory, a file or an SgByteStream, then checks the
 * top-level objects, the links between records, or the code and text kept in GetLastResult. The
 * suite registers engine and test classes once, so records can name them.
 */
#include "engine/core/object/SgStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/object/SgBufferedFile.h"
#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgClassRegistry.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgExtraData.h"
#include "engine/core/object/SgMemoryByteStream.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/object/SgVertWeightsExtraData.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LegacySceneWriter.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SgTestObjects.h"
#include "tests/support/TempDir.h"

namespace sg_stream_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::LegacySceneWriter;
using halvorn::test::SceneBytes;
using halvorn::test::SgTestController;
using halvorn::test::SgTestNamedObject;
using halvorn::test::TempDir;

// Link value meaning no object, written in place of a record index in next, controller and
// top-level fields.
constexpr std::uint32_t kNone = SceneBytes::kNone;

class SgStreamTest : public EngineTest {
protected:
    // Runs once before the suite's tests, so every record's class string can be found. The
    // "unregistered class" case relies on SgNoSuchThing being in neither set.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        halvorn::test::RegisterTestClasses();
    }
};

// A named object with a three-record extra-data chain and one controller, written field by field:
//   0 SgTestNamedObject "ship"  extra -> 1, controllers -> 4
//   1 SgExtraData               next -> 2, size 3, bytes 01 02 03
//   2 SgStringExtraData         next -> 3, size 7, "hello"
//   3 SgVertWeightsExtraData    next none, size 0, weights 0.5, -0.25
//   4 SgTestController          next none, flags 0x0B, frequency 2, phase 0.5, keys 0..10, target 0
// top level: 0
SceneBytes ShipScene() {
    SceneBytes b;
    // The count must match the five records written below; the truncation and object-count cases
    // show that a mismatch fails the load.
    b.Header(5);
    b.String("SgTestNamedObject").String("ship").U32(1).U32(4);
    b.String("SgExtraData").U32(2).U32(3).U8(1).U8(2).U8(3);
    b.String("SgStringExtraData").U32(3).U32(7).String("hello");
    b.String("SgVertWeightsExtraData").U32(kNone).U32(0).U16(2).F32(0.5f).F32(-0.25f);
    // Target 0 is the ship, which lists this controller. The target is therefore kept, unlike in
    // the dropped-target test.
    b.String("SgTestController").U32(kNone).U16(0x0B).F32(2.0f).F32(0.5f).F32(0.0f).F32(10.0f).U32(0);
    // Top-level list: one entry, record 0.
    b.U32(1).U32(0);
    return b;
}

// Copies the parts of SgLoadResult that the table-driven tests compare.
struct LoadResult {
    bool ok;
    std::uint32_t code;
    std::string text;
};

LoadResult LoadBytes(SgStream& stream, std::span<const std::uint8_t> bytes) {
    const SgLoadResult result = stream.LoadFromMemory(bytes);
    return {result.ok, result.code, result.text};
}

TEST_F(SgStreamTest, PackVersionReadsFourDottedNumbers) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"4.0.0.2", 0x04000002},
        {"3.3.0.10", 0x0303000A},
        {"3.3.0.4", 0x03030004},
        {"1.2", 0x01020000},
        {"", 0},
        {"v", 0},
        {"4.0.0.2x", 0x04000002},
        {"255.1.2.3.9", 0xFF010203},
    };
    for (const auto& [text, packed] : cases) {
        EXPECT_EQ(SgPackVersion(text), packed) << text;
    }
}

TEST_F(SgStreamTest, EmptyCurrentFileLoadsWithoutTopLevelObjects) {
    SgStream stream;
    SceneBytes empty;
    empty.Header(0).U32(0);
    ASSERT_EQ(empty.Size(), 52u);  // 40-byte header line, version, count, top-level count
    EXPECT_TRUE(stream.LoadFromMemory(empty.Span()));
    EXPECT_EQ(stream.GetTopObjectCount(), 0u);
    EXPECT_EQ(stream.GetLastResult().code, 0u);
}

// Follows every link the records name and checks that each class reads its own fields. The raw
// record keeps three bytes. The string record keeps size 7 but no block. The weight record reads a
// 16-bit count, then that many floats.
TEST_F(SgStreamTest, HandBuiltRecordsLoadToTheirFieldValues) {
    SgStream stream;
    const SceneBytes file = ShipScene();
    ASSERT_TRUE(stream.LoadFromMemory(file.Span())) << stream.GetLastResult().detail;
    ASSERT_EQ(stream.GetTopObjectCount(), 1u);
    auto* ship = SgDynamicCast<SgTestNamedObject>(stream.GetTopObject(0));
    ASSERT_NE(ship, nullptr);
    EXPECT_STREQ(ship->GetName(), "ship");

    const SgExtraData* raw = ship->GetExtraData();
    ASSERT_TRUE(raw != nullptr && raw->IsExactly(SgExtraData::kClassInfo));
    EXPECT_EQ(raw->GetSize(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(raw->GetData().begin(), raw->GetData().end()),
              (std::vector<std::uint8_t>{1, 2, 3}));

    const auto* text = SgDynamicCast<SgStringExtraData>(raw->GetNext());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetSize(), 7u);  // kept, but a string record carries no block
    EXPECT_TRUE(text->GetData().empty());
    EXPECT_STREQ(text->GetString(), "hello");

    const auto* weights = SgDynamicCast<SgVertWeightsExtraData>(text->GetNext());
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->GetNext(), nullptr);
    EXPECT_EQ(std::vector<float>(weights->GetWeights().begin(), weights->GetWeights().end()),
              (std::vector<float>{0.5f, -0.25f}));

    const auto* controller = SgDynamicCast<SgTestController>(ship->GetControllers());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetFlags(), 0x0B);
    // The flags word 0x0B written in ShipScene must read back as these three settings and as
    // active.
    EXPECT_EQ(controller->GetAnimType(), SgTimeController::APP_INIT);
    EXPECT_EQ(controller->GetCycleType(), SgTimeController::REVERSE);
    EXPECT_TRUE(controller->IsActive());
    EXPECT_EQ(controller->GetFrequency(), 2.0f);
    EXPECT_EQ(controller->GetPhase(), 0.5f);
    EXPECT_EQ(controller->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(controller->GetHiKeyTime(), 10.0f);
    // Target id 0 resolves to the very object that lists this controller.
    EXPECT_EQ(controller->GetTarget(), ship);
    EXPECT_EQ(controller->GetNext(), nullptr);
}

// The saved bytes must equal ShipScene's hand-written bytes exactly, so a layout difference
// between loading and saving shows up here.
TEST_F(SgStreamTest, SavingALoadedFileGivesTheSameBytes) {
    const SceneBytes file = ShipScene();
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(file.Span()));
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(stream.SaveToMemory(saved));
    EXPECT_EQ(saved, file.Bytes());

    // And through a file on disk.
    TempDir dir;
    const std::string path = dir.File("ship.scn");
    ASSERT_TRUE(stream.Save(path.c_str()));
    SgStream again;
    ASSERT_TRUE(again.Load(path.c_str()));
    std::vector<std::uint8_t> resaved;
    ASSERT_TRUE(again.SaveToMemory(resaved));
    EXPECT_EQ(resaved, file.Bytes());
    // The top object loaded from disk must compare equal to the one loaded from memory.
    EXPECT_TRUE(again.GetTopObject(0)->IsEqualTo(stream.GetTopObject(0)));
}

TEST_F(SgStreamTest, BadHeadersAndClassesGiveTheirErrorCodeAndText) {
    struct Case {
        const char* what;
        SceneBytes bytes;
        std::uint32_t code;
        const char* text;
    };
    // Appends one SgExtraData record and a one-entry top-level list, so the file is complete apart
    // from the version word under test.
    const auto objectAfter = [](SceneBytes b) { return b.String("SgExtraData").U32(kNone).U32(0).U32(1).U32(0); };
    LegacySceneWriter shortSecondLine("3.3.0.5");
    // The second line is 46 dashes rather than the 47 used in tooOldText and wrongPrefixText. The
    // case below expects code 2, so that line's length counts in recognising the layout.
    SceneBytes shortLine;
    shortLine.Line("Scenegraph File Format, Version 3.3.0.5")
        .Line(std::string(46, '-'))
        .Line(std::string(23, '-'))
        .Line(std::string(19, '-'));
    SceneBytes tooOldText;
    tooOldText.Line("Scenegraph File Format, Version 3.3.0.3")
        .Line(std::string(47, '-'))
        .Line(std::string(23, '-'))
        .Line(std::string(19, '-'));
    SceneBytes wrongPrefixText;
    wrongPrefixText.Line("Scenegraph File Format, Verzion 3.3.0.5")
        .Line(std::string(47, '-'))
        .Line(std::string(23, '-'))
        .Line(std::string(19, '-'));

    std::vector<Case> cases;
    // No error code, but a reason for whoever reports the failure.
    cases.push_back({"no blank in the first line", SceneBytes().Line("Scenegraph"), 0, "is not a scene file"});
    // The third Header argument replaces the first line. A different format name gives code 2,
    // while a first line with no blank gives code 0.
    cases.push_back({"another format", SceneBytes().Header(0, 0x04000002, "Mesh File Format, Version 4.0.0.2"), 2,
                     "is not a scene file"});
    cases.push_back(
        {"version word too new", objectAfter(SceneBytes().Header(1, 0x04000003)), 4, "Unknown scene file version."});
    cases.push_back(
        {"version word too old", objectAfter(SceneBytes().Header(1, 0x03030003)), 3, "Scene file version is too old."});
    cases.push_back({"text header too old", tooOldText, 3, "Scene file version is too old."});
    cases.push_back({"text header line of 46", shortLine, 2, "is not a scene file"});
    cases.push_back({"text header prefix differs", wrongPrefixText, 2, "is not a scene file"});
    cases.push_back({"unregistered class", SceneBytes().Header(1).String("SgNoSuchThing").U32(0), 5,
                     "cannot find create function SgNoSuchThing"});
    // Only code 5 is checked for an over-long class name; the text is left unchecked.
    cases.push_back({"class name over 255", SceneBytes().Header(1).String(std::string(300, 'A')), 5, nullptr});
    cases.push_back({"empty file", SceneBytes(), 0, "is not a scene file"});

    // Every failure must also leave the stream with no top-level objects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SgStream stream;
        const LoadResult result = LoadBytes(stream, c.bytes.Span());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, c.code);
        if (c.text != nullptr) {
            EXPECT_EQ(result.text, c.text);
        }
        EXPECT_EQ(stream.GetTopObjectCount(), 0u);
    }
}

TEST_F(SgStreamTest, HeaderTextOnlySelectsTheLayoutAndTheVersionWordDecides) {
    SceneBytes file;
    file.Header(0, 0x04000002, "Scenegraph File Format, Version 4.0.0.3").U32(0);
    SgStream stream;
    EXPECT_TRUE(stream.LoadFromMemory(file.Span()));
}

// Cuts ShipScene at every length short of its full size. Below 40 bytes the header line is
// incomplete, so only the failure is checked. From 40 bytes on, the code must be 1 with "cannot
// load file".
TEST_F(SgStreamTest, EveryTruncationOfAValidFileFailsWithErrorOne) {
    const SceneBytes file = ShipScene();
    for (std::size_t length = 0; length < file.Size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> prefix = file.Prefix(length);
        SgStream stream;
        const LoadResult result = LoadBytes(stream, prefix);
        EXPECT_FALSE(result.ok);
        if (length >= 40) {
            EXPECT_EQ(result.code, 1u);
            EXPECT_EQ(result.text, "cannot load file");
        }
        EXPECT_EQ(stream.GetTopObjectCount(), 0u);
    }
}

// Loading by path prefixes the text with the path and a space, both when the file is missing and
// when it ends after 60 bytes.
TEST_F(SgStreamTest, LoadByNameReportsTheFileNameWhenItCannotLoad) {
    TempDir dir;
    const std::string missing = dir.File("missing.scn");
    SgStream stream;
    EXPECT_FALSE(stream.Load(missing.c_str()));
    EXPECT_EQ(stream.GetLastResult().code, 1u);
    EXPECT_EQ(stream.GetLastResult().text, missing + " cannot load file");

    const std::vector<std::uint8_t> bytes = ShipScene().Prefix(60);
    const std::string cut = dir.Write("cut.scn", std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(stream.Load(cut.c_str()));
    EXPECT_EQ(stream.GetLastResult().text, cut + " cannot load file");

    // A null byte stream also fails, with code 1.
    EXPECT_FALSE(stream.LoadFromFile(nullptr));
    EXPECT_EQ(stream.GetLastResult().code, 1u);
}

// Each file is well formed except for one fault. The fault is a link, id or count pointing outside
// the file or the object table, a cycle, or a link to a record of the wrong kind. Every case must
// fail with code 1, a non-empty detail and no objects kept.
TEST_F(SgStreamTest, HostileLinksFailTheLoadAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        SceneBytes bytes;
    };
    // Writes an SgExtraData record with the given next id and a zero-size block.
    const auto raw = [](SceneBytes& b, std::uint32_t next) { b.String("SgExtraData").U32(next).U32(0); };
    std::vector<Case> cases;
    {
        SceneBytes b;
        b.Header(1);
        raw(b, 7);  // beyond the table
        b.U32(1).U32(0);
        cases.push_back({"link id beyond the object table", b});
    }
    {
        SceneBytes b;
        b.Header(1);
        raw(b, 0);
        b.U32(1).U32(5);
        cases.push_back({"top-level id beyond the object table", b});
    }
    {
        SceneBytes b;
        b.Header(1);
        raw(b, 0);  // its own next
        b.U32(1).U32(0);
        cases.push_back({"chain linking to itself", b});
    }
    {
        // Records 0 to 1 to 2 and back to 0.
        SceneBytes b;
        b.Header(3);
        raw(b, 1);
        raw(b, 2);
        raw(b, 0);
        b.U32(1).U32(0);
        cases.push_back({"chain of three closing a cycle", b});
    }
    {
        // Record a names record b as its extra data, but b is a named object.
        SceneBytes b;
        b.Header(2);
        b.String("SgTestNamedObject").String("a").U32(1).U32(kNone);
        b.String("SgTestNamedObject").String("b").U32(kNone).U32(kNone);
        b.U32(1).U32(0);
        cases.push_back({"extra-data link naming a named object", b});
    }
    {
        SceneBytes b;
        b.Header(2);
        // The controller field names record 1, which is extra data rather than a controller.
        b.String("SgTestNamedObject").String("a").U32(kNone).U32(1);
        raw(b, kNone);
        b.U32(1).U32(0);
        cases.push_back({"controller link naming extra data", b});
    }
    {
        SceneBytes b;
        b.Header(1);
        // The block size 0xFFFFFFF0 far exceeds the bytes left in the file.
        b.String("SgExtraData").U32(kNone).U32(0xFFFFFFF0u);
        b.U32(0);
        cases.push_back({"block size beyond the file", b});
    }
    {
        SceneBytes b;
        b.Header(1);
        // A string length of 0x7FFFFFFF, with only three bytes after it.
        b.String("SgStringExtraData").U32(kNone).U32(0).U32(0x7FFFFFFF).Raw("abc");
        b.U32(0);
        cases.push_back({"string length beyond the file", b});
    }
    {
        SceneBytes b;
        b.Header(1);
        // A count of 0xFFFF weights, followed by a single float.
        b.String("SgVertWeightsExtraData").U32(kNone).U32(0).U16(0xFFFF).F32(1.0f);
        b.U32(0);
        cases.push_back({"weight count beyond the file", b});
    }
    {
        SceneBytes b;
        // The header claims 0xFFFFFFFF records when only one follows.
        b.Header(0xFFFFFFFFu);
        raw(b, kNone);
        cases.push_back({"object count beyond the records", b});
    }
    {
        SceneBytes b;
        // Zero records, then a top-level count of 0x40000000 with no ids after it.
        b.Header(0).U32(0x40000000u);
        cases.push_back({"top-level count beyond the file", b});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SgStream stream;
        const LoadResult result = LoadBytes(stream, c.bytes.Span());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, 1u);
        EXPECT_NE(stream.GetLastResult().detail, "");
        EXPECT_EQ(stream.GetTopObjectCount(), 0u);
    }
}

// A byte stream whose size is not known in advance, delivering a few bytes per read.
class TrickleStream : public SgByteStream {
public:
    explicit TrickleStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool IsGood() const override { return true; }
    // Copies up to count bytes and returns how many it copied. At the end it returns 0, which is
    // the only end-of-data signal because IsGood stays true.
    std::uint32_t Read(void* destination, std::uint32_t count) override {
        std::uint32_t n = 0;
        auto* out = static_cast<std::uint8_t*>(destination);
        while (n < count && position_ < bytes_.size()) {
            out[n++] = bytes_[position_++];
        }
        return n;
    }
    // Writing is refused by reporting 0 bytes written.
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// No size is known in advance here. The ship must still load, and the oversized block must fail
// with code 1 once its bytes run out.
TEST_F(SgStreamTest, StreamsOfUnknownSizeLoadAndRejectOversizedBlocks) {
    const SceneBytes good = ShipScene();
    TrickleStream goodInput(good.Span());
    SgStream stream;
    EXPECT_TRUE(stream.LoadFromFile(&goodInput));
    EXPECT_EQ(stream.GetTopObjectCount(), 1u);

    SceneBytes huge;
    huge.Header(1).String("SgExtraData").U32(kNone).U32(0xFFFFFFF0u).Raw("only a few bytes");
    TrickleStream hugeInput(huge.Span());
    EXPECT_FALSE(stream.LoadFromFile(&hugeInput));
    EXPECT_EQ(stream.GetLastResult().code, 1u);
    EXPECT_EQ(stream.GetTopObjectCount(), 0u);
}

TEST_F(SgStreamTest, ChainsMayNotBeLongerThanTheLimit) {
    // Builds a chain of the given length: each record links to the next, the last has no next, and
    // record 0 is the only top-level object.
    const auto chain = [](std::uint32_t length) {
        SceneBytes b;
        b.Header(length);
        for (std::uint32_t i = 0; i < length; ++i) {
            b.String("SgExtraData").U32(i + 1 < length ? i + 1 : kNone).U32(0);
        }
        b.U32(1).U32(0);
        return b;
    };
    SgStream stream;
    // Exactly kMaxChainLength records load, and one more fails with code 1.
    EXPECT_TRUE(stream.LoadFromMemory(chain(SgStream::kMaxChainLength).Span())) << stream.GetLastResult().detail;
    EXPECT_FALSE(stream.LoadFromMemory(chain(SgStream::kMaxChainLength + 1).Span()));
    EXPECT_EQ(stream.GetLastResult().code, 1u);
}

TEST_F(SgStreamTest, ControllerTargetsThatDoNotHoldTheControllerAreDropped) {
    // Object 1 lists the controller, but the controller names object 0, which does not: the target
    // would be freed while the controller lives on.
    SceneBytes b;
    b.Header(3);
    b.String("SgTestNamedObject").String("stranger").U32(kNone).U32(kNone);
    b.String("SgTestNamedObject").String("owner").U32(kNone).U32(2);
    // Target id 0 is the stranger, which does not list this controller.
    b.String("SgTestController").U32(kNone).U16(12).F32(1).F32(0).F32(0).F32(1).U32(0);
    // Top-level list: only record 1, the owner.
    b.U32(1).U32(1);
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span()));
    const auto* owner = static_cast<SgTestNamedObject*>(stream.GetTopObject(0));
    ASSERT_NE(owner->GetControllers(), nullptr);
    // The controller stays on its owner but loses its target.
    EXPECT_EQ(owner->GetControllers()->GetTarget(), nullptr);
}

TEST_F(SgStreamTest, TextHeaderFileReadsIdentityLinksAndTopLevelMarkers) {
    // Two records; the second is the only top-level object and links the first by identity word.
    LegacySceneWriter writer("3.3.0.5");
    // This record's identity word is 0x1000. Its fields are next 0, size 0 and then the string; a
    // next of 0 is no link, as the next test shows.
    writer.Record("SgStringExtraData", 0x1000).Fields().U32(0).U32(0).String("tail");
    // Only this record is marked top level. Its next field, 0x1000, is matched against identity
    // words rather than record positions.
    writer.TopLevel().Record("SgStringExtraData", 0x2000).Fields().U32(0x1000).U32(0).String("head");
    const std::vector<std::uint8_t> file = writer.Finish();

    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(file)) << stream.GetLastResult().detail;
    ASSERT_EQ(stream.GetTopObjectCount(), 1u);
    const auto* head = SgDynamicCast<SgStringExtraData>(stream.GetTopObject(0));
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->GetString(), "head");
    const auto* tail = SgDynamicCast<SgStringExtraData>(head->GetNext());
    ASSERT_NE(tail, nullptr);
    EXPECT_STREQ(tail->GetString(), "tail");
    // GetVersion gives the packed word for the header text 3.3.0.5.
    EXPECT_EQ(stream.GetVersion(), 0x03030005u);

    // An identity word that no record carried.
    LegacySceneWriter bad("3.3.0.5");
    // The next field 0x3000 matches no record's identity word, so the load fails with code 1.
    bad.TopLevel().Record("SgExtraData", 0x2000).Fields().U32(0x3000).U32(0);
    EXPECT_FALSE(stream.LoadFromMemory(bad.Finish()));
    EXPECT_EQ(stream.GetLastResult().code, 1u);
}

TEST_F(SgStreamTest, IdentityWordFilesTakeZeroAndAllOnesAsNoLink) {
    // Both zero and all ones in a next field must load as no link in this layout.
    for (const std::uint32_t none : {0u, kNone}) {
        SCOPED_TRACE(none);
        LegacySceneWriter writer("3.3.0.5");
        writer.TopLevel().Record("SgStringExtraData", 0x2000).Fields().U32(none).U32(0).String("only");
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromMemory(writer.Finish())) << stream.GetLastResult().detail;
        ASSERT_EQ(stream.GetTopObjectCount(), 1u);
        const auto* only = SgDynamicCast<SgStringExtraData>(stream.GetTopObject(0));
        ASSERT_NE(only, nullptr);
        EXPECT_EQ(only->GetNext(), nullptr);
    }
}

TEST_F(SgStreamTest, OldVersionsWithoutIdentityWordsLinkByPosition) {
    LegacySceneWriter writer("3.3.0.9");
    writer.Record("SgExtraData", 0).Fields().U32(kNone).U32(0);
    writer.TopLevel().Record("SgExtraData", 0).Fields().U32(0).U32(2).U8(7).U8(8);
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(writer.Finish())) << stream.GetLastResult().detail;
    ASSERT_EQ(stream.GetTopObjectCount(), 1u);
    const auto* top = static_cast<SgExtraData*>(stream.GetTopObject(0));
    EXPECT_EQ(top->GetSize(), 2u);
    EXPECT_NE(top->GetNext(), nullptr);
}

TEST_F(SgStreamTest, OneLineHeaderWithAnOldVersionWordUsesTheOldRecordRules) {
    SceneBytes b;
    b.Line("Scenegraph File Format, Version 4.0.0.2").U32(0x03030005);  // no object count follows
    b.String("Top Level Object").String("SgExtraData").U32(0x55).U32(0).U32(0);
    b.String("End Of File");
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    EXPECT_EQ(stream.GetTopObjectCount(), 1u);
}

TEST_F(SgStreamTest, EmptyTopLevelSlotsAndRepeatedLoadsOnOneStream) {
    SceneBytes slots;
    slots.Header(1).String("SgExtraData").U32(kNone).U32(0);
    // Top-level count 2: the first slot holds kNone and stays null, and the second holds record 0.
    slots.U32(2).U32(kNone).U32(0);
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(slots.Span()));
    ASSERT_EQ(stream.GetTopObjectCount(), 2u);
    EXPECT_EQ(stream.GetTopObject(0), nullptr);
    EXPECT_NE(stream.GetTopObject(1), nullptr);
    // Asking past the count returns null.
    EXPECT_EQ(stream.GetTopObject(2), nullptr);

    // A failed load leaves nothing; the next load on the same stream starts from empty tables.
    EXPECT_FALSE(stream.LoadFromMemory(ShipScene().Prefix(100)));
    EXPECT_EQ(stream.GetTopObjectCount(), 0u);
    ASSERT_TRUE(stream.LoadFromMemory(ShipScene().Span()));
    EXPECT_EQ(stream.GetTopObjectCount(), 1u);
    EXPECT_STREQ(static_cast<SgTestNamedObject*>(stream.GetTopObject(0))->GetName(), "ship");
}

// Registering a name already present returns 0 and adds no entry. Lookup is case sensitive, so the
// lowercase name finds nothing.
TEST_F(SgStreamTest, RegistryKeepsOneEntryPerName) {
    const std::size_t count = SgClassRegistry::GetLoaderCount();
    EXPECT_EQ(SgClassRegistry::RegisterLoader("SgExtraData", &SgCreateObject<SgExtraData>), 0u);
    EXPECT_EQ(SgClassRegistry::GetLoaderCount(), count);
    EXPECT_EQ(SgClassRegistry::FindLoader("SgExtraData"), &SgCreateObject<SgExtraData>);
    EXPECT_EQ(SgClassRegistry::FindLoader("sgextradata"), nullptr);
}

// Shared textures are keyed by exact, case-sensitive name, so "A.tga" misses "a.tga".
TEST_F(SgStreamTest, SharedTexturesAreFoundByName) {
    SgStream stream;
    SgPointer<SgSourceTexture> texture = new SgSourceTexture;
    EXPECT_EQ(stream.GetTextures().FindSharedTexture("a.tga"), nullptr);
    stream.GetTextures().AddSharedTexture("a.tga", texture);
    EXPECT_EQ(stream.GetTextures().FindSharedTexture("a.tga"), texture.Get());
    EXPECT_EQ(stream.GetTextures().FindSharedTexture("A.tga"), nullptr);
}

// Builds an installation tree in a temp folder, a file outside it and a symlink inside the tree
// that points out. ResolvePath returns true only when it finds a file within the tree, rewriting
// the name to a path relative to the base folder. A name with a drive, a parent step, an absolute
// path or an escaping link returns false and stays unchanged.
TEST_F(SgStreamTest, TextureNamesResolveOnlyBelowTheInstallationFolder) {
    TempDir root;
    const std::filesystem::path base = root.Path() / "install";
    TempDir::Read(root.Write("install/Data/Textures/Wood.tga", "x"));
    root.Write("install/data/models/ship.scn", "");
    root.Write("install/data/models/maps/metal.tga", "x");
    root.Write("install/data/models/glass.tga", "x");
    root.Write("outside.tga", "x");
    std::filesystem::create_directories(base / "links");
    std::filesystem::create_symlink(root.Path() / "outside.tga", base / "links" / "out.tga");

    struct Case {
        const char* name;
        const char* expected;  // null: not resolved, name unchanged
    };
    // Matching ignores letter case and accepts backslashes. "art/glass.tga" falls back to the bare
    // file name in the scene's folder because no art folder exists.
    const Case cases[] = {
        {"data\\textures\\wood.tga", "Data/Textures/Wood.tga"},  // backslashes, other letter case
        {"DATA/TEXTURES/WOOD.TGA", "Data/Textures/Wood.tga"},
        {"maps\\metal.tga", "data/models/maps/metal.tga"},  // below the scene's folder
        {"c:\\art\\glass.tga", nullptr},                    // drive letter
        {"art/glass.tga", "data/models/glass.tga"},         // file name in the scene's folder
        {"../outside.tga", nullptr},
        {"/etc/passwd", nullptr},
        {"links/out.tga", nullptr},  // a link leading out
        {"nothing.tga", nullptr},
        {"", nullptr},
    };
    SgStream stream;
    // The base folder is given with a trailing slash.
    stream.GetTextures().SetBaseDirectory(base.string() + "/");
    // The scene file's folder matters; load something from there to set the stream's file name.
    SceneBytes empty;
    empty.Header(0).U32(0);
    const std::string scene = (base / "data/models/ship.scn").string();
    std::ofstream(scene, std::ios::binary)
        .write(reinterpret_cast<const char*>(empty.Bytes().data()), static_cast<std::streamsize>(empty.Size()));
    ASSERT_TRUE(stream.Load(scene.c_str()));
    // A working directory outside the installation folder must not be searched.
    halvorn::test::ScopedWorkingDir cwd(root.Path());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        const bool found = stream.GetTextures().ResolvePath(name, stream.GetFileName());
        EXPECT_EQ(found, c.expected != nullptr);
        EXPECT_EQ(name, c.expected != nullptr ? c.expected : c.name);
    }
}

}  // namespace

namespace {

// The ship's fields that lie across record boundaries: its name, the raw block and the weights.
void ExpectShipFields(const SgStream& stream) {
    ASSERT_EQ(stream.GetTopObjectCount(), 1u);
    const auto* ship = SgDynamicCast<SgTestNamedObject>(stream.GetTopObject(0));
    ASSERT_NE(ship, nullptr);
    EXPECT_STREQ(ship->GetName(), "ship");
    const SgExtraData* raw = ship->GetExtraData();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(raw->GetData().begin(), raw->GetData().end()),
              (std::vector<std::uint8_t>{1, 2, 3}));
    // Two steps along the chain: raw, then string, then weights.
    const auto* weights = SgDynamicCast<SgVertWeightsExtraData>(raw->GetNext()->GetNext());
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(std::vector<float>(weights->GetWeights().begin(), weights->GetWeights().end()),
              (std::vector<float>{0.5f, -0.25f}));
}

}  // namespace

TEST_F(SgStreamTest, LoadsReadThroughInputBuffersAndLeaveTheRestUnread) {
    // Buffers smaller than a record make fields straddle refills; a buffer of 0 reads the file
    // directly.
    SceneBytes file = ShipScene();
    // These five bytes after the scene must stay unread, so the loader must stop at the end of the
    // top-level list.
    file.Raw("tail!");
    TempDir dir;
    const std::string path = dir.Write("ship.bin", std::string(file.Bytes().begin(), file.Bytes().end()));
    // Sizes run from direct reads, through single bytes and three bytes, up to the default buffer.
    for (const std::uint32_t bufferSize : {0u, 1u, 3u, 16u, SgBufferedFile::DEFAULT_BUFFER_SIZE}) {
        SCOPED_TRACE(bufferSize);
        SgBufferedFile input(path, SgBufferedFile::READ, bufferSize);
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromFile(&input)) << stream.GetLastResult().detail;
        ExpectShipFields(stream);
        char tail[8] = {};
        EXPECT_EQ(input.Read(tail, sizeof tail), 5u);
        EXPECT_STREQ(tail, "tail!");
    }
    for (const std::uint32_t chunk : {1u, 7u, 1000u}) {
        SCOPED_TRACE(chunk);
        // The same file through a memory reader built with chunk sizes 1, 7 and 1000. Remaining
        // must show the five tail bytes still unread.
        SgMemoryReader input(file.Span(), chunk);
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromFile(&input)) << stream.GetLastResult().detail;
        ExpectShipFields(stream);
        EXPECT_EQ(input.Remaining(), 5u);
    }
}

// Results are kept per stream: a failure on one stream keeps its code after another stream loads.
TEST_F(SgStreamTest, EachStreamKeepsTheResultOfItsOwnLoad) {
    SgStream failing;
    SgStream loading;
    // A 30-byte prefix cuts the 40-byte header line, which gives kErrorNotSceneFile rather than
    // code 1.
    const SgLoadResult failed = failing.LoadFromMemory(ShipScene().Prefix(30));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.code, static_cast<std::uint32_t>(SgStream::kErrorNotSceneFile));
    EXPECT_EQ(failed.text, "is not a scene file");

    const SgLoadResult loaded = loading.LoadFromMemory(ShipScene().Span());
    EXPECT_TRUE(loaded);
    EXPECT_EQ(loaded.code, 0u);
    // A success leaves the text and detail empty.
    EXPECT_EQ(loaded.text, "");
    EXPECT_EQ(loaded.detail, "");

    // The other stream's success leaves the failure as it was.
    EXPECT_FALSE(failing.GetLastResult());
    EXPECT_EQ(failing.GetLastResult().code, static_cast<std::uint32_t>(SgStream::kErrorNotSceneFile));
    EXPECT_EQ(failing.GetLastResult().text, "is not a scene file");
    EXPECT_TRUE(loading.GetLastResult());
}

// Re-registering a name replaces its entry, and a later load on the same stream must use the new
// function for every record with that name.
TEST_F(SgStreamTest, ClassLookupsFollowLaterRegistrations) {
    // Static, so the lambda needs no capture and the count is read after each load.
    static int counted = 0;
    const SgCreateFunction counting = [](SgStream& stream) {
        ++counted;
        SgCreateObject<SgExtraData>(stream);
    };
    // Records alternating between two classes, more than once each.
    SceneBytes b;
    b.Header(4);
    for (int i = 0; i < 2; ++i) {
        b.String("SgSwappedExtraData").U32(kNone).U32(0);
        b.String("SgExtraData").U32(kNone).U32(0);
    }
    b.U32(1).U32(0);

    // For the first load the name maps to the plain create function, so the counter stays 0.
    SgClassRegistry::RegisterLoader("SgSwappedExtraData", &SgCreateObject<SgExtraData>);
    SgStream stream;
    counted = 0;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    EXPECT_EQ(counted, 0);
    // After this, the second load must call the new function once for each of the two
    // SgSwappedExtraData records.
    SgClassRegistry::RegisterLoader("SgSwappedExtraData", counting);
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    EXPECT_EQ(counted, 2);
}

}  // namespace sg_stream_test
