/*
 * Tests TGBinaryImporter on twins built byte by byte with ByteBuilder. A twin is a series of runs:
 * each opens with a 16-bit count of recorded reads, and the values of those reads follow. The read
 * that ends a run has no bytes and simply fails. A zero count ends the data, and after it every
 * read fails and leaves its output untouched. The tests pin each value kind's width, the failure
 * of damaged text records, and opening from raw bytes or from a stream's current position.
 */
#include "framework/data/TGBinaryImporter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/files/TGBufferStream.h"
#include "framework/memory/TGMemory.h"
#include "tests/support/ByteBuilder.h"

namespace tg_binary_importer_test {

namespace {

// Twin bytes are written with the shared byte builder.
using Bytes = halvorn::test::ByteBuilder;

// The twin of the loader in XmlFixture.WritesTheTwinInRuns, read back with the same loader.
TEST(TGBinaryImporterTest, ReadsRunsAsTheLoaderMadeThem) {
    Bytes twin;
    // The run of 2 covers entering Globals and reading Width, and Missing is the failed read
    // between runs. A text record is a 32-bit length that counts the terminator, so "Halvorn"
    // takes 8 bytes.
    twin.U16(2).I32(1024).U16(5).I32(8).Raw(std::string_view("Halvorn\0", 8)).F32(1.5f).U8(1).I32(0).U16(0).U16(0);
    TGBinaryImporter importer;
    ASSERT_TRUE(importer.OpenBytes(twin.Data()));

    std::int32_t width = 0;
    std::int32_t missing = 7;
    const char* name = nullptr;
    float speed = 0;
    bool flag = false;
    const char* empty = "default";
    std::uint16_t nope = 3;
    EXPECT_TRUE(importer.EnterElement("Globals"));
    EXPECT_TRUE(importer.ReadInt("Width", width));
    // A failed read keeps the caller's value, so missing stays 7.
    EXPECT_FALSE(importer.ReadInt("Missing", missing));
    EXPECT_TRUE(importer.ReadString("Name", name));
    EXPECT_TRUE(importer.EnterElement("Player"));
    EXPECT_TRUE(importer.ReadFloat("Speed", speed));
    EXPECT_TRUE(importer.LeaveElement());
    EXPECT_TRUE(importer.ReadBool("Flag", flag));
    // A text record of length 0 (the I32(0)) is a successful read that yields a null pointer,
    // replacing "default".
    EXPECT_TRUE(importer.ReadString("Empty", empty));
    EXPECT_FALSE(importer.ReadShort("Nope", nope));

    EXPECT_EQ(width, 1024);
    EXPECT_EQ(missing, 7);
    EXPECT_STREQ(name, "Halvorn");
    EXPECT_EQ(speed, 1.5f);
    EXPECT_TRUE(flag);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(nope, 3);
    // Past the final count every read fails.
    std::int32_t more = 5;
    // The second identical read shows that once the data has ended, it stays ended.
    EXPECT_FALSE(importer.ReadInt("More", more));
    EXPECT_FALSE(importer.ReadInt("More", more));
    EXPECT_EQ(more, 5);
}

TEST(TGBinaryImporterTest, EveryValueKindHasItsWidth) {
    Bytes twin;
    // Seven reads in one run, each taking only its own width: 4 bytes for an enum, int or float, 2
    // for a short, 1 for a bool, and a 4-byte length plus that many bytes for text.
    twin.U16(7)
        .I32(-2)
        .I32(-1)
        .U16(0xBEEF)
        .U8(0)
        .F32(-0.25f)
        .I32(3)
        .Raw(std::string_view("ab\0", 3))
        .I32(2)
        .Raw(std::string_view("z\0", 2));
    twin.U16(0);
    TGBinaryImporter importer;
    ASSERT_TRUE(importer.OpenBytes(twin.Data()));
    std::int32_t i = 0;
    std::uint32_t u = 0;
    std::uint16_t s = 0;
    bool b = true;
    float f = 0;
    std::int32_t e = 0;
    // The table holds only its terminator, but the twin stores the matched number itself, so -2
    // comes back without any name lookup.
    static const TGEnumEntry kTable[] = {{nullptr, 0}};
    // The copy target is a TGMalloc'd buffer and is released with TGFree at the end.
    char* copy = static_cast<char*>(TGMalloc(4));
    std::strcpy(copy, "old");
    const char* text = nullptr;
    EXPECT_TRUE(importer.ReadEnum("E", e, kTable));  // the twin holds the matched value itself
    // The bytes written as I32(-1) read back unsigned as 0xFFFFFFFF.
    EXPECT_TRUE(importer.ReadUInt("U", u));
    EXPECT_TRUE(importer.ReadShort("S", s));
    EXPECT_TRUE(importer.ReadBool("B", b));
    EXPECT_TRUE(importer.ReadFloat("F", f));
    EXPECT_TRUE(importer.ReadStringCopy("C", copy));
    EXPECT_TRUE(importer.ReadString("T", text));
    // This read comes after the zero count, so it fails and leaves i at 0.
    EXPECT_FALSE(importer.ReadInt("I", i));
    EXPECT_EQ(e, -2);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(s, 0xBEEF);
    EXPECT_FALSE(b);
    EXPECT_EQ(f, -0.25f);
    EXPECT_STREQ(text, "z");
    importer.Close();
    EXPECT_STREQ(copy, "ab");  // the caller's copy outlives the reader
    TGFree(copy);
}

TEST(TGBinaryImporterTest, HostileRecordsFailTheirRead) {
    struct Case {
        const char* name;
        Bytes twin;
    };
    // Each case is a count followed straight away by a damaged or missing text record.
    std::vector<Case> cases;
    cases.push_back({"negative length", {}});
    cases.back().twin.U16(1).I32(-5).Raw("abc");
    cases.push_back({"length past the end", {}});
    cases.back().twin.U16(1).I32(1000).Raw(std::string_view("abc\0", 4));
    cases.push_back({"no terminating zero", {}});
    cases.back().twin.U16(1).I32(3).Raw("abc");
    cases.push_back({"length cut short", {}});
    // A count of 1 followed by only two of the four length bytes.
    cases.back().twin.U16(1).U16(3);
    cases.push_back({"count but no record", {}});
    // A large count with no records after it.
    cases.back().twin.U16(60000);
    for (Case& c : cases) {
        TGBinaryImporter importer;
        ASSERT_TRUE(importer.OpenBytes(c.twin.Data())) << c.name;
        const char* text = "default";
        char* copy = nullptr;
        // Both text reads must fail and leave their outputs as the caller set them.
        EXPECT_FALSE(importer.ReadString("T", text)) << c.name;
        EXPECT_STREQ(text, "default") << c.name;
        EXPECT_FALSE(importer.ReadStringCopy("T", copy)) << c.name;
        EXPECT_EQ(copy, nullptr) << c.name;
        std::int32_t v = 9;
        // The reads that follow the damage are not checked; they only have to return.
        for (int i = 0; i < 5; ++i) {
            importer.ReadInt("V", v);
        }
    }
    TGBinaryImporter importer;
    // An empty buffer and a single byte are both too short to hold a count, so opening fails.
    EXPECT_FALSE(importer.OpenBytes({}));
    const std::uint8_t one[] = {1};
    EXPECT_FALSE(importer.OpenBytes(one));
    std::int32_t v = 4;
    // An importer whose open failed reads nothing and enters nothing.
    EXPECT_FALSE(importer.ReadInt("V", v));
    EXPECT_FALSE(importer.EnterElement("X"));
    EXPECT_EQ(v, 4);
}

// A twin can also be read from an open stream, from its position on.
TEST(TGBinaryImporterTest, OpensOnAStreamFromItsPosition) {
    Bytes twin;
    twin.Raw("skip").U16(1).I32(77).U16(0);
    std::vector<std::uint8_t> bytes = twin.Data();
    TGBufferStream stream(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_READ, false);
    char skipped[4];
    // Reading four bytes moves the stream's position to the count, and OpenStream starts reading
    // there.
    ASSERT_EQ(stream.Read(skipped, 4), 4);
    TGBinaryImporter importer;
    ASSERT_TRUE(importer.OpenStream(stream));
    std::int32_t v = 0;
    EXPECT_TRUE(importer.ReadInt("V", v));
    EXPECT_EQ(v, 77);
    // The run held one read and the count after it is zero, so a second read fails.
    EXPECT_FALSE(importer.ReadInt("V", v));
}

}  // namespace

}  // namespace tg_binary_importer_test
