// Runs the datadump program over a fixture installation folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

namespace data_dump_tool_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

// The program of this build, named by the build.
std::string ToolPath() { return HALVORN_DATADUMP_PROGRAM; }

// status is the raw value std::system returns, so the tests only compare it with 0.
struct Result {
    int status;
    std::string out;
};

// Runs the program from inside the folder so the relative paths in its arguments and in
// "Archives.txt" resolve there. The arguments go in unquoted and split on blanks, and 2>&1 puts
// error messages into out as well.
Result RunIn(const TempDir& dir, const std::string& arguments) {
    const std::string out = dir.File("out.txt");
    const std::string command =
        std::string("cd '") + dir.Path().string() + "' && '" + ToolPath() + "' " + arguments + " > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    return {status, TempDir::Read(out)};
}

// Width, title and speed vary by source; Mode and the two Item values are the same in every copy.
std::string Sample(int width, const char* name, const char* speed) {
    return std::string("<Globals>\n  <Width>") + std::to_string(width) + "</Width>\n  <Title>" + name +
           "</Title>\n  <Player><Speed>" + speed +
           "</Speed><Mode>Hard</Mode></Player>\n"
           "  <Item><V>1</V></Item><Item><V>2</V></Item>\n</Globals>\n";
}

// "int:Missing" names an element the sample lacks. Hard is third in the enum list, so Expected
// shows it as 2.
const std::string kSchema =
    "data/sample.xml enter:Globals int:Width int:Missing string:Title enter:Player float:Speed "
    "enum:Mode=Easy,Medium,Hard leave each:Item int:V end";

// Mirrors kSchema step by step: each enter indents by two blanks and leave undoes it, each item is
// numbered from 0, and the each step ends with the count found. source is "xml" or "twin".
std::string Expected(const char* source, int width, const char* title, const char* speed) {
    return std::string("source: ") + source + "\nenter Globals\n  int Width = " + std::to_string(width) +
           "\n  int Missing missing\n  string Title = \"" + title + "\"\n  enter Player\n    float Speed = " + speed +
           "\n    enum Mode = 2\n  leave\n  Item #0\n    int V = 1\n  Item #1\n    int V = 2\n  Item: 2 found\n";
}

class DataDumpToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ToolPath())) << "build the datadump tool first: " << ToolPath();
        // b.zip holds the same file under a name in another case, so an answer from b.zip shows
        // that the lookup ignores case.
        ASSERT_TRUE(halvorn::test::WriteZip(dir_.File("a.zip"), {{"data/sample.xml", Sample(640, "from a", "0.5")}}));
        ASSERT_TRUE(halvorn::test::WriteZip(dir_.File("b.zip"), {{"Data/Sample.xml", Sample(800, "from b", "0.75")}}));
        dir_.Write("Archives.txt", "a.zip\nb.zip\n");
        dir_.Write("data/sample.xml", Sample(1024, "loose", "1.5"));
    }

    TempDir dir_;
};

// Loose files first, then the newest zip (the last line of "Archives.txt"), then the older one.
TEST_F(DataDumpToolTest, FindsTheFileWithTheProgramsPrecedence) {
    Result r = RunIn(dir_, kSchema);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, Expected("xml", 1024, "loose", "1.5"));

    // Without the loose file the answer comes from b.zip, the last line of Archives.txt. Dropping
    // b.zip from the list leaves a.zip.
    fs::remove(dir_.File("data/sample.xml"));
    r = RunIn(dir_, kSchema);
    EXPECT_EQ(r.out, Expected("xml", 800, "from b", "0.75"));

    dir_.Write("Archives.txt", "a.zip\n");
    r = RunIn(dir_, kSchema);
    EXPECT_EQ(r.out, Expected("xml", 640, "from a", "0.5"));
}

// With the convert switch the run writes the twin; with the twin switch it reads it back.
TEST_F(DataDumpToolTest, WritesAndReadsTheTwin) {
    struct Source {
        const char* archives;
        bool loose;
        int width;
        const char* title;
        const char* speed;
    };
    // The second case removes the loose file and it stays removed for the third, so the loose case
    // has to come first.
    const Source sources[] = {{"a.zip\nb.zip\n", true, 1024, "loose", "1.5"},
                              {"a.zip\nb.zip\n", false, 800, "from b", "0.75"},
                              {"a.zip\n", false, 640, "from a", "0.5"}};
    for (const Source& s : sources) {
        dir_.Write("Archives.txt", s.archives);
        if (!s.loose) {
            fs::remove(dir_.File("data/sample.xml"));
        }
        // Removing the twin before each pass makes the convert run write a fresh one rather than
        // meet the previous case's.
        fs::remove(dir_.File("data/sample.bin"));
        // commandline.arg in the folder carries the switches. The later version begins with a line
        // starting with '#', and that run is still expected to succeed.
        dir_.Write("commandline.arg", "-ImporterConvertXMLToBinary\n");
        Result r = RunIn(dir_, kSchema);
        EXPECT_EQ(r.out, Expected("xml", s.width, s.title, s.speed)) << s.title;
        ASSERT_TRUE(fs::exists(dir_.File("data/sample.bin"))) << s.title;

        dir_.Write("commandline.arg", "# read the twins\n-ReadBinaryOrXML\n");
        r = RunIn(dir_, kSchema);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, Expected("twin", s.width, s.title, s.speed)) << s.title;
    }
}

TEST_F(DataDumpToolTest, ReportsBadSchemasAndMissingFiles) {
    // An unknown kind, an each with no end, an end with nothing open, an enum without values and
    // an int without a name. Each must exit nonzero with a message containing "datadump:".
    for (const char* arguments : {"data/sample.xml bogus:X", "data/sample.xml each:Item", "data/sample.xml end",
                                  "data/sample.xml enum:Mode", "data/sample.xml int:"}) {
        const Result r = RunIn(dir_, arguments);
        EXPECT_NE(r.status, 0) << arguments;
        EXPECT_NE(r.out.find("datadump:"), std::string::npos) << arguments << ": " << r.out;
    }
    Result r = RunIn(dir_, "data/missing.xml int:X");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("cannot be read"), std::string::npos) << r.out;
    // A path leading out of the folder fails too; only the status is checked.
    r = RunIn(dir_, "../outside.xml int:X");
    EXPECT_NE(r.status, 0);
}

}  // namespace

}  // namespace data_dump_tool_test
