// Runs the stringtable program and reads what it made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/data/TGStringTable.h"
#include "tests/support/TempDir.h"

namespace string_table_tool_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

// The program of this build, named by the build.
std::string ToolPath() { return HALVORN_STRINGTABLE_PROGRAM; }

struct Result {
    int status;
    std::string out;
};

// Writes the source over source.txt on each call, then runs the program with it as input and
// table.tbl as output. Both output streams of the program land in out.
Result RunTool(const TempDir& dir, const std::string& source) {
    dir.Write("source.txt", source);
    const std::string out = dir.File("out.txt");
    const std::string command = std::string("'") + ToolPath() + "' '" + dir.File("source.txt") + "' '" +
                                dir.File("table.tbl") + "' > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    return {status, TempDir::Read(out)};
}

// An entry with no buffer, as Lookup gives for the unknown key below, reads as an empty string.
std::u16string Text(const TGStringTable& table, const char* key) {
    const TGString& text = table.Lookup(key).text;
    return text.GetBuffer() != nullptr ? text.GetBuffer() : u"";
}

class StringTableToolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(ToolPath())) << "build the stringtable tool first: " << ToolPath(); }
    void Load(TGStringTable& table) {
        const std::string bytes = TempDir::Read(dir_.File("table.tbl"));
        // Hands the table bytes to the reader under the name table.tbl; a refused table fails the
        // test.
        EXPECT_TRUE(table.LoadBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, "table.tbl"));
    }

    TempDir dir_;
};

TEST_F(StringTableToolTest, GeneratedTablesAnswerLookupsIgnoringCase) {
    // A comment line ending in CR LF, an entry with text and audio name, a blank line, and an
    // entry with escapes, non-ASCII text and no audio column. The literal is split after \x9F
    // because a following e would otherwise be read as one more hex digit of that escape.
    const Result r = RunTool(dir_,
                             "# captions\r\n"
                             "TimeLeftSeconds\t%d seconds left\tvo_time\n"
                             "\n"
                             "Greeting\tGr\xC3\xBC\xC3\x9F"
                             "e\\nzweite Zeile\\t\\u263A \xF0\x9F\x98\x80\n");
    ASSERT_EQ(r.status, 0) << r.out;
    TGStringTable table;
    Load(table);
    EXPECT_EQ(table.GetFormat(), 0u);
    // The comment and blank lines make no entries, so two remain, and both lookups ignore case.
    EXPECT_EQ(table.GetEntryCount(), 2);
    EXPECT_EQ(Text(table, "timeleftseconds"), u"%d seconds left");
    EXPECT_EQ(Text(table, "TIMELEFTSECONDS"), u"%d seconds left");
    EXPECT_STREQ(table.GetAudioName("TimeLeftSeconds"), "vo_time");
    // The escapes become newline, tab and U+263A, and the four-byte UTF-8 sequence becomes the two
    // UTF-16 units \xd83d \xde00.
    EXPECT_EQ(Text(table, "greeting"), u"Gr\u00fc\u00dfe\nzweite Zeile\t\u263a \xd83d\xde00");
    // A known key without an audio column gives an empty name; an unknown key gives nullptr.
    EXPECT_STREQ(table.GetAudioName("Greeting"), "");
    EXPECT_EQ(Text(table, "Unknown"), u"");
    EXPECT_EQ(table.GetAudioName("Unknown"), nullptr);
}

TEST_F(StringTableToolTest, GroupsMakeFormatOne) {
    // Both entries end up in group 1, named "Voice" after the second @group line, and the table
    // switches to format 1.
    const Result r = RunTool(dir_, "@group Music\n@group Voice\nLine1\tHello\tvo_line1\t1\nLine2\tBye\n");
    ASSERT_EQ(r.status, 0) << r.out;
    TGStringTable table;
    Load(table);
    EXPECT_EQ(table.GetFormat(), 1u);
    EXPECT_EQ(table.Lookup("line1").audioGroup, 1);
    EXPECT_EQ(table.Lookup("LINE2").audioGroup, 1);
    EXPECT_STREQ(table.GetAudioGroupName(1), "Voice");
}

TEST_F(StringTableToolTest, BadSourcesAreRefused) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"Hello\tone\nHELLO\ttwo\n", ":2: key \"HELLO\""},
        {"only-a-key\n", ":1: expected key"},
        {"K\tbad \xC3\n", ":1: the text is not valid UTF-8"},
        {"K\tbad \\q escape\n", ":1: the text is not valid UTF-8"},
        {"K\ttext\taudio\t300\n", ":1: the audio group"},
        {"\ttext\n", ":1: key \"\""},
    };
    for (const Case& c : cases) {
        // Removing the table first makes the exists check below mean that this run wrote nothing.
        fs::remove(dir_.File("table.tbl"));
        const Result r = RunTool(dir_, c.source);
        EXPECT_NE(r.status, 0) << c.source;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.source << " gave: " << r.out;
        EXPECT_FALSE(fs::exists(dir_.File("table.tbl"))) << c.source;
    }
}

// A source the writer takes but the reader would refuse: one text of 9 million characters makes a
// table of about 18 MB, past the largest table read. Nothing is written and the exit code says so.
TEST_F(StringTableToolTest, TablesTheReaderWouldRefuseAreNotWritten) {
    const Result r = RunTool(dir_, "Huge\t" + std::string(9000000, 'x') + "\nSmall\ttext\n");
    EXPECT_NE(r.status, 0) << r.out;
    // The message must name the limit of 16777216 bytes, which is 2^24.
    EXPECT_NE(r.out.find("at most 16777216 bytes"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir_.File("table.tbl")));
}

}  // namespace

}  // namespace string_table_tool_test
