/*
 * Tests for TGXMLImporter, which opens an XML document from a stream and reads it with a cursor.
 * EnterElement and LeaveElement move into and out of elements, and each typed Read looks for the
 * named child at or after the cursor and fills the caller's value only when it finds it.
 * XmlFixture opens documents from memory and, when conversion is on, collects in twin_ the binary
 * twin that appears after Close. The twin tests check its layout: a 16-bit count of successful
 * reads followed by their values, with each failed read closing the run. CountMostAttributes and
 * kMaxAttributesPerElement let Open refuse documents with huge attribute lists.
 */
#include "framework/data/TGXMLImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/files/TGBufferStream.h"
#include "framework/memory/TGMemory.h"
#include "tests/support/ByteBuilder.h"

namespace tgxml_importer_test {

namespace {

// Twin bytes are written with the shared byte builder.
using Bytes = halvorn::test::ByteBuilder;

// An importer over a document in memory; the twin goes to `twin`.
class XmlFixture : public ::testing::Test {
protected:
    // Copies the XML into text_ and reads it through a stream that borrows those bytes (last
    // argument false), so the fixture keeps them. The conversion target is twin_ whether
    // conversion is on or not.
    bool Open(const std::string& xml, bool convert = false) {
        text_ = xml;
        TGBufferStream stream(static_cast<std::int32_t>(text_.size()), text_.data(), TGBufferStream::DIRECTION_READ,
                              false);
        stream.SetName("memory.xml");
        importer_.SetConversion(convert ? TGXMLImporter::Conversion::TO_MEMORY : TGXMLImporter::Conversion::OFF,
                                &twin_);
        return importer_.OpenStream(stream, nullptr);
    }

    std::string text_;
    // Receives the binary twin when the document was opened with convert set; it is left as it was
    // when the twin is dropped.
    std::vector<std::uint8_t> twin_;
    TGXMLImporter importer_;
};

// A read that finds its element moves the cursor past it, so earlier siblings can no longer be
// found and repeated names are read in document order.
TEST_F(XmlFixture, ReadsMoveForwardFromTheCursor) {
    ASSERT_TRUE(Open("<R><A>1</A><B>2</B><I>10</I><I>11</I><Tail>t</Tail></R>"));
    ASSERT_TRUE(importer_.EnterElement("R"));
    std::int32_t value = -1;
    // Finding B skips A, and the cursor now stands after B.
    EXPECT_TRUE(importer_.ReadInt("B", value));
    EXPECT_EQ(value, 2);
    value = -1;
    EXPECT_FALSE(importer_.ReadInt("A", value));  // behind the cursor now
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(importer_.ReadInt("I", value));
    EXPECT_EQ(value, 10);
    EXPECT_TRUE(importer_.ReadInt("I", value));
    EXPECT_EQ(value, 11);
    EXPECT_FALSE(importer_.ReadInt("I", value));
    EXPECT_EQ(value, 11);
    const char* tail = nullptr;
    EXPECT_TRUE(importer_.ReadString("Tail", tail));
    EXPECT_STREQ(tail, "t");
    EXPECT_TRUE(importer_.LeaveElement());
    EXPECT_FALSE(importer_.LeaveElement());  // at the root
}

// EnterElement finds the next Item after the cursor and skips the comment. A failed EnterElement
// leaves the cursor where it was, so End can still be read after the loop.
TEST_F(XmlFixture, EnterAndLeaveWalkRepeatedElements) {
    ASSERT_TRUE(Open("<R><Item><V>1</V></Item><!-- c --><Item/><Item><V>3</V><V>4</V></Item><End>9</End></R>"));
    ASSERT_TRUE(importer_.EnterElement("R"));
    std::vector<std::int32_t> values;
    while (importer_.EnterElement("Item")) {
        std::int32_t v = 0;
        // The empty second Item has no V, so -1 is stored. The third Item yields its first V, 3,
        // and LeaveElement then passes over the unread 4.
        values.push_back(importer_.ReadInt("V", v) ? v : -1);
        EXPECT_TRUE(importer_.LeaveElement());
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{1, -1, 3}));
    std::int32_t end = 0;
    EXPECT_TRUE(importer_.ReadInt("End", end));
    EXPECT_EQ(end, 9);
    EXPECT_FALSE(importer_.EnterElement("R"));  // only one root, and it is behind
}

// Each element name marks the conversion it exercises. A read succeeds whenever the element exists
// and has text, even when the text does not parse.
TEST_F(XmlFixture, TypedConversions) {
    ASSERT_TRUE(
        Open("<R>"
             "<I1> -12abc</I1><I2>99999999999</I2><I3>x</I3><I4></I4>"
             "<S1>70000</S1><U1>-1</U1>"
             "<F1>2.5e1</F1><F2>1e999</F2>"
             "<B1>true</B1><B2>false</B2><B3>1</B3><B4>yes</B4><B5>TRUE</B5><B6>7</B6>"
             "<E1>Medium</E1><E2>medium</E2>"
             "<T1>  two \n\t words  </T1><T2/><T3>&lt;&amp;&gt;</T3><T4><![CDATA[raw <text>]]></T4>"
             "</R>"));
    ASSERT_TRUE(importer_.EnterElement("R"));
    std::int32_t i = 5;
    // Leading white space is skipped and parsing stops at the first non-digit, so " -12abc" gives
    // -12.
    EXPECT_TRUE(importer_.ReadInt("I1", i));
    EXPECT_EQ(i, -12);
    // Values past the int32 range saturate at INT32_MAX rather than wrapping.
    EXPECT_TRUE(importer_.ReadInt("I2", i));
    EXPECT_EQ(i, INT32_MAX);
    // Text with no digits still counts as a successful read and yields 0.
    EXPECT_TRUE(importer_.ReadInt("I3", i));
    EXPECT_EQ(i, 0);
    i = 5;
    EXPECT_FALSE(importer_.ReadInt("I4", i));  // no text
    EXPECT_EQ(i, 5);
    std::uint16_t s = 0;
    // 70000 is kept in 16 bits: 70000 & 0xFFFF is 4464.
    EXPECT_TRUE(importer_.ReadShort("S1", s));
    EXPECT_EQ(s, 70000 & 0xFFFF);
    std::uint32_t u = 0;
    // "-1" wraps to the largest unsigned value.
    EXPECT_TRUE(importer_.ReadUInt("U1", u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    float f = 0;
    EXPECT_TRUE(importer_.ReadFloat("F1", f));
    EXPECT_EQ(f, 25.0f);
    // A value past the float range reads as infinity.
    EXPECT_TRUE(importer_.ReadFloat("F2", f));
    EXPECT_TRUE(std::isinf(f));

    // Only the lowercase word "true" or a nonzero number is true; "yes" and "TRUE" are read
    // successfully as false.
    const std::vector<std::pair<const char*, bool>> bools = {{"B1", true},  {"B2", false}, {"B3", true},
                                                             {"B4", false}, {"B5", false}, {"B6", true}};
    for (const auto& [name, expected] : bools) {
        bool b = !expected;
        EXPECT_TRUE(importer_.ReadBool(name, b)) << name;
        EXPECT_EQ(b, expected) << name;
    }
    // The table ends at the entry whose name is nullptr, and a name must match exactly.
    static const TGEnumEntry kLevels[] = {{"Easy", 0}, {"Medium", 1}, {"Hard", 2}, {nullptr, 0}};
    std::int32_t level = -1;
    EXPECT_TRUE(importer_.ReadEnum("E1", level, kLevels));
    EXPECT_EQ(level, 1);
    level = -1;
    EXPECT_FALSE(importer_.ReadEnum("E2", level, kLevels));  // case matters
    EXPECT_EQ(level, -1);

    const char* text = "default";
    EXPECT_TRUE(importer_.ReadString("T1", text));
    EXPECT_STREQ(text, "two words");  // white space collapsed
    // An empty element gives a null pointer, not an empty string.
    EXPECT_TRUE(importer_.ReadString("T2", text));
    EXPECT_EQ(text, nullptr);
    // Entities are decoded and CDATA text is returned as written.
    EXPECT_TRUE(importer_.ReadString("T3", text));
    EXPECT_STREQ(text, "<&>");
    EXPECT_TRUE(importer_.ReadString("T4", text));
    EXPECT_STREQ(text, "raw <text>");
}

// ReadStringCopy replaces the caller's pointer with a copy of the text, which the caller releases
// with TGFree. An empty element sets the pointer to nullptr.
TEST_F(XmlFixture, StringCopiesBelongToTheCaller) {
    ASSERT_TRUE(Open("<R><A>first</A><B/><C>third</C></R>"));
    ASSERT_TRUE(importer_.EnterElement("R"));
    char* copy = static_cast<char*>(TGMalloc(8));
    std::strcpy(copy, "old");
    EXPECT_TRUE(importer_.ReadStringCopy("A", copy));
    EXPECT_STREQ(copy, "first");
    EXPECT_FALSE(importer_.ReadStringCopy("Missing", copy));
    EXPECT_STREQ(copy, "first");  // a failed read keeps the default
    EXPECT_TRUE(importer_.ReadStringCopy("B", copy));
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(importer_.ReadStringCopy("C", copy));
    importer_.Close();
    EXPECT_STREQ(copy, "third");  // outlives the document
    TGFree(copy);
}

// ReadColorElement enters the named element and reads R, G, B and A as 0..255, scaling each by
// 0.003921569: 255 gives 1.0 and 51 gives 0.2.
TEST_F(XmlFixture, ColourElements) {
    ASSERT_TRUE(
        Open("<R><Color><R>255</R><G>0</G><B>51</B><A>128</A></Color>"
             "<Color><R>1</R><G>2</G><A>4</A></Color><After>1</After></R>"));
    ASSERT_TRUE(importer_.EnterElement("R"));
    float color[4] = {};
    ASSERT_TRUE(ReadColorElement(importer_, "Color", color));
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.0f);
    EXPECT_FLOAT_EQ(color[2], 0.2f);
    EXPECT_FLOAT_EQ(color[3], 128 * 0.003921569f);
    EXPECT_FALSE(ReadColorElement(importer_, "Color", color));  // no "B"
    std::int32_t after = 0;
    EXPECT_FALSE(importer_.ReadInt("After", after));  // still inside the second colour
    // The failed colour read leaves the element open, so the caller leaves it by hand; only then
    // is After found.
    EXPECT_TRUE(importer_.LeaveElement());
    EXPECT_TRUE(importer_.ReadInt("After", after));
}

// Empty or blank text, an unclosed or mismatched element, text with no element, an unquoted
// attribute and a lone declaration are all refused. A refused Open leaves nothing to enter or
// read.
TEST_F(XmlFixture, BadDocumentsAreRefused) {
    for (const char* xml : {"", "   ", "<R>", "<R></S>", "text only", "<R a=1/>", "<?xml version=\"1.0\"?>"}) {
        EXPECT_FALSE(Open(xml)) << xml;
        std::int32_t v = 0;
        EXPECT_FALSE(importer_.EnterElement("R"));
        EXPECT_FALSE(importer_.ReadInt("R", v));
    }
}

// The twin holds exactly the successful reads, in runs ended by the failed ones.
TEST_F(XmlFixture, WritesTheTwinInRuns) {
    // Conversion is on, so each successful EnterElement and read is counted in the twin.
    // LeaveElement adds nothing, and a failed read ends the run.
    ASSERT_TRUE(
        Open("<Globals><Width>1024</Width><Name>Halvorn</Name>"
             "<Player><Speed>1.5</Speed></Player><Flag>true</Flag><Empty/></Globals>",
             true));
    std::int32_t width = 0;
    std::int32_t missing = 7;
    const char* name = nullptr;
    float speed = 0;
    bool flag = false;
    std::uint16_t nope = 3;
    const char* empty = "x";
    ASSERT_TRUE(importer_.EnterElement("Globals"));
    ASSERT_TRUE(importer_.ReadInt("Width", width));
    ASSERT_FALSE(importer_.ReadInt("Missing", missing));
    ASSERT_TRUE(importer_.ReadString("Name", name));
    ASSERT_TRUE(importer_.EnterElement("Player"));
    ASSERT_TRUE(importer_.ReadFloat("Speed", speed));
    ASSERT_TRUE(importer_.LeaveElement());
    ASSERT_TRUE(importer_.ReadBool("Flag", flag));
    ASSERT_TRUE(importer_.ReadString("Empty", empty));
    ASSERT_FALSE(importer_.ReadShort("Nope", nope));
    importer_.Close();

    Bytes expected;
    // The first run counts EnterElement Globals and Width, but only Width has bytes. Player is
    // likewise counted without bytes, and the null Empty string is written as I32(0).
    expected.U16(2)
        .I32(1024)  // Globals, Width
        .U16(5)
        .CountedText("Halvorn")
        .F32(1.5f)
        .U8(1)
        .I32(0)   // Name, Player, Speed, Flag, Empty
        .U16(0)   // the run after the failed Nope
        .U16(0);  // the final count
    EXPECT_EQ(twin_, expected.Data());
}

// Close writes the count of the run still open and then a final zero count. One failed read
// therefore gives three 16-bit zeros, and no reads at all give two.
TEST_F(XmlFixture, ALoaderWithoutSuccessfulReadsMakesTwoZeroCounts) {
    ASSERT_TRUE(Open("<R/>", true));
    std::int32_t v = 0;
    EXPECT_FALSE(importer_.ReadInt("X", v));
    importer_.Close();
    EXPECT_EQ(twin_, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0}));  // run 0, run 0 after the failure, final 0

    ASSERT_TRUE(Open("<R/>", true));
    importer_.Close();
    EXPECT_EQ(twin_, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// 66000 successful reads in one run cannot fit a 16-bit count, which holds at most 65535, so the
// twin is dropped at Close.
TEST_F(XmlFixture, RunsTooLongForTheTwinDropIt) {
    std::string xml = "<R>";
    for (int i = 0; i < 66000; ++i) {
        xml += "<V>1</V>";
    }
    xml += "</R>";
    // A marker byte shows that twin_ is left as it was.
    twin_ = {9};
    ASSERT_TRUE(Open(xml, true));
    ASSERT_TRUE(importer_.EnterElement("R"));
    std::int32_t v = 0;
    int reads = 0;
    while (importer_.ReadInt("V", v)) {
        ++reads;
    }
    EXPECT_EQ(reads, 66000);  // reading goes on from the XML
    importer_.Close();
    EXPECT_EQ(twin_, std::vector<std::uint8_t>{9});  // no twin delivered
}

// Attributes are counted per start tag as '=' outside quoted values; comments, CDATA, declarations,
// other markup and end tags count nothing.
TEST(TGXMLImporterTest, CountsTheMostAttributesOfAnyStartTag) {
    const struct {
        const char* text;
        std::size_t most;
    } cases[] = {
        {"", 0},
        {"<R/>", 0},
        {"<R a='1' b=\"2\"><S c='3'/></R>", 2},
        {"<R a='x>y' b='=' c='3'/>", 3},  // '>' and '=' inside values
        {"<R><!-- a=1 b=2 c=3 --><S/></R>", 0},
        {"<R><![CDATA[<S a='1' b='2'/>]]></R>", 0},
        {"<?xml version='1.0' encoding='UTF-8'?><R/>", 0},
        {"<!DOCTYPE R SYSTEM 'a=b'><R a='1'/>", 1},
        {"<R></R a=1 b=2>", 0},
        {"<R a='1' b='2", 2},  // cut short
        {"<R a='never closed>", 1},
        {"<!-- never closed <R a=1 b=2/>", 0},
    };
    // Unterminated input still counts what was seen. The cut-short tag gives 2, an unclosed quote
    // swallows the closing '>' and gives 1, and an unclosed comment hides everything after it.
    for (const auto& c : cases) {
        EXPECT_EQ(TGXMLImporter::CountMostAttributes(c.text), c.most) << c.text;
    }
}

// One element with 60,000 distinct attributes costs the parser's attribute check billions of
// steps; the document is refused before it is parsed. The limit itself still parses.
TEST_F(XmlFixture, ElementsWithTooManyAttributesAreRefusedBeforeParsing) {
    // Builds one R element with the given number of distinct quoted attributes around a single V
    // child holding 7.
    const auto element = [](std::size_t attributes) {
        std::string xml = "<R";
        for (std::size_t i = 0; i < attributes; ++i) {
            xml += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
        }
        return xml + "><V>7</V></R>";
    };
    EXPECT_FALSE(Open(element(60000)));
    EXPECT_FALSE(importer_.IsOpen());
    // The limit also applies to a nested element, and one attribute over it is enough.
    EXPECT_FALSE(Open("<Top>" + element(TGXMLImporter::kMaxAttributesPerElement + 1) + "</Top>"));

    // Exactly kMaxAttributesPerElement attributes still opens and reads normally.
    ASSERT_TRUE(Open(element(TGXMLImporter::kMaxAttributesPerElement)));
    std::int32_t value = 0;
    ASSERT_TRUE(importer_.EnterElement("R"));
    EXPECT_TRUE(importer_.ReadInt("V", value));
    EXPECT_EQ(value, 7);
}

}  // namespace

}  // namespace tgxml_importer_test
