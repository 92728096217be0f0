/*
 * Checks a static word list: Parse splits text into words, honouring quotes only at the start of a
 * word, and either replaces or appends; MatchSwitch and HasSwitch compare a "-"-prefixed word with
 * a whole name, ignoring case; LoadFile reads words from a file in the working folder and drops
 * "#" comments. The list is shared by all calls, so each test starts and ends with Clear.
 */
#include "framework/config/CommandArgumentList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace command_argument_list_test {

namespace {

using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

// Copies each word through GetCount and GetAt, so the lists can be compared with plain string
// vectors.
std::vector<std::string> Words() {
    std::vector<std::string> words;
    for (std::uint32_t i = 0; i < CommandArgumentList::GetCount(); ++i) {
        words.emplace_back(CommandArgumentList::GetAt(i));
    }
    return words;
}

class CommandArgumentListTest : public ::testing::Test {
protected:
    // Because the list is static, words from one test would otherwise carry into the next;
    // clearing in TearDown as well leaves nothing behind for other suites.
    void SetUp() override { CommandArgumentList::Clear(); }
    void TearDown() override { CommandArgumentList::Clear(); }
};

TEST_F(CommandArgumentListTest, ParseSplitsWords) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" \t\r\n\v\f", {}},
        {"-ReadOnlyXML", {"-ReadOnlyXML"}},
        {"  one\ttwo\nthree  ", {"one", "two", "three"}},
        {"\"a quoted word\" next", {"a quoted word", "next"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"\"\" after-empty-quotes", {"after-empty-quotes"}},
        {"x\"y z\"", {"x\"y", "z\""}},  // quotes only count at the start of a word
    };
    for (const Case& c : cases) {
        // Passing true replaces the list, so each case is checked on its own.
        CommandArgumentList::Parse(c.text, true);
        EXPECT_EQ(Words(), c.words) << c.text;
    }
    // Passing false appends, so "b" follows "a", and null text adds nothing.
    CommandArgumentList::Parse("a", true);
    CommandArgumentList::Parse("b", false);
    CommandArgumentList::Parse(nullptr, false);
    EXPECT_EQ(Words(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CommandArgumentListTest, SwitchesMatchIgnoringCase) {
    struct Case {
        const char* word;
        const char* name;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"-ReadOnlyXML", "ReadOnlyXML", true},
        {"-readonlyxml", "ReadOnlyXML", true},
        {"ReadOnlyXML", "ReadOnlyXML", false},
        {"-ReadOnlyXMLx", "ReadOnlyXML", false},
        {"-ReadOnly", "ReadOnlyXML", false},
        {"-anything", nullptr, true},
        {"anything", nullptr, false},
        {nullptr, "x", false},
        {"-", "", true},
    };
    // A null name matches any word starting with "-", a null word matches nothing, and "-" matches
    // an empty name; a name must match the whole rest of the word, not a prefix of it.
    for (const Case& c : cases) {
        EXPECT_EQ(CommandArgumentList::MatchSwitch(c.word, c.name), c.matches)
            << (c.word ? c.word : "(null)") << " / " << (c.name ? c.name : "(null)");
    }
    EXPECT_FALSE(CommandArgumentList::HasSwitch("ReadBinaryOrXML"));
    CommandArgumentList::Parse("word -readbinaryorxml", true);
    EXPECT_TRUE(CommandArgumentList::HasSwitch("ReadBinaryOrXML"));
    EXPECT_FALSE(CommandArgumentList::HasSwitch("ReadOnlyXML"));
}

TEST_F(CommandArgumentListTest, LoadFileReadsLinesWithoutComments) {
    TempDir dir;
    // Relative file names resolve against the working folder, so it is switched to the temporary
    // folder for the test's lifetime.
    ScopedWorkingDir work(dir.Path());
    dir.Write("commandline.arg",
              "-ImporterConvertXMLToBinary # convert while reading\r\n"
              "# a whole comment line\n"
              "\n"
              "\"two words\"   -x\n"
              "-ReadBinaryOrXML");  // a last line without a line feed
    CommandArgumentList::LoadFile("commandline.arg");
    EXPECT_EQ(Words(),
              (std::vector<std::string>{"-ImporterConvertXMLToBinary", "two words", "-x", "-ReadBinaryOrXML"}));

    // A missing file, or a name leaving the folder, changes nothing.
    CommandArgumentList::LoadFile("missing.arg");
    CommandArgumentList::LoadFile("../commandline.arg");
    CommandArgumentList::LoadFile(nullptr);
    // A count of 4 shows that the three refused loads neither added words nor cleared the list.
    EXPECT_EQ(CommandArgumentList::GetCount(), 4u);
}

TEST_F(CommandArgumentListTest, LongFilesAreNotCut) {
    TempDir dir;
    ScopedWorkingDir work(dir.Path());
    std::string text;
    // The 400 switches take 9, 10 or 11 bytes each, 4290 in all, plus 6 for "\n-last", so a file
    // of 4296 bytes must load as 401 words.
    for (int i = 0; i < 400; ++i) {
        text += std::string("-switch") + std::to_string(i) + " ";
    }
    text += "\n-last";
    dir.Write("commandline.arg", text);
    CommandArgumentList::LoadFile("commandline.arg");
    EXPECT_EQ(CommandArgumentList::GetCount(), 401u);
    EXPECT_TRUE(CommandArgumentList::HasSwitch("switch399"));
    // "LAST" matches "-last" because names are compared ignoring case.
    EXPECT_TRUE(CommandArgumentList::HasSwitch("LAST"));
}

}  // namespace

}  // namespace command_argument_list_test
