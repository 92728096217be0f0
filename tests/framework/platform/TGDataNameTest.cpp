/*
 * Tests TGDataName's handling of data file names. Normalize turns backslashes into slashes and
 * lowers ASCII letters in the part below a base. IsConfined and IsSafe refuse names that climb out
 * with "..", and absolute, UNC or drive paths outside the base. A TGDataName built from text holds
 * either one normal relative form or, when invalid, empty text. ResolveDataPath matches each
 * element on disk ignoring case, and refuses links that lead outside the base.
 */
#include "framework/platform/TGDataName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/AsciiCase.h"
#include "tests/support/TempDir.h"

namespace tg_data_name_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

TEST(TGDataNameTest, NormalisesOnlyBelowTheBase) {
    EXPECT_EQ(TGDataName::Normalize("/Home/Game/Data\\Mixed.XML", "/Home/Game/"), "/Home/Game/data/mixed.xml");
    EXPECT_EQ(TGDataName::Normalize("Data\\Mixed.XML", "/Home/Game/"), "data/mixed.xml");
    // The prefix differs from the base in letter case, so it does not count as the base and the
    // whole name is lowered.
    EXPECT_EQ(TGDataName::Normalize("/HOME/game/X", "/Home/Game/"), "/home/game/x");
    EXPECT_EQ(TGDataName::Normalize("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");  // UTF-8 bytes stay
}

TEST(TGDataNameTest, ConfinedNames) {
    struct Case {
        const char* name;
        bool confined;
    };
    // "/gamex/" shares the base's letters but not its separator, and "..hidden" and "..." are
    // ordinary names; only an element of exactly ".." climbs.
    const std::vector<Case> cases = {
        {"data/a.xml", true},
        {"/game/data/a.xml", true},
        {"/game/", true},
        {"", false},
        {"../a.xml", false},
        {"data/../../a.xml", false},
        {"data\\..\\..\\a", false},
        {"/etc/passwd", false},
        {"/gamex/a.xml", false},
        {"/game/../x", false},
        {"\\\\server\\share", false},
        {"c:/windows", false},
        {"data/..hidden", true},
        {"data/.../x", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TGDataName::IsConfined(c.name, "/game/"), c.confined) << c.name;
    }
    // IsSafe takes no base, so any absolute name is refused.
    EXPECT_FALSE(TGDataName::IsSafe("/abs"));
    EXPECT_FALSE(TGDataName::IsSafe("a/../../b"));
    EXPECT_TRUE(TGDataName::IsSafe("a/b.txt"));
}

TEST(TGDataNameTest, NamesTakeOneNormalFormOrAreRefused) {
    struct Case {
        const char* name;
        const char* text;  // null: refused
    };
    // "." elements and repeated separators are dropped. Any ".." element is refused, even one that
    // would stay inside, as in "data\\..\\x". A drive colon is refused even in a later element,
    // and a name that reduces to nothing is refused too.
    const Case cases[] = {
        {"Data\\Maps\\Level1.XML", "data/maps/level1.xml"},
        {"./data//maps/./x.tga", "data/maps/x.tga"},
        {"data/..hidden", "data/..hidden"},
        {"..", nullptr},
        {"data/../../x", nullptr},
        {"data\\..\\x", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share", nullptr},
        {"c:\\art\\glass.tga", nullptr},
        {"art/c:glass.tga", nullptr},
        {"", nullptr},
        {"./", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TGDataName name(c.name);
        EXPECT_EQ(name.IsValid(), c.text != nullptr);
        EXPECT_EQ(name.GetText(), c.text != nullptr ? c.text : "");
    }
    // The explicit length keeps the embedded NUL byte, and that alone makes the name invalid.
    EXPECT_FALSE(TGDataName(std::string_view("a\0b", 3)).IsValid());
}

TEST(TGDataNameTest, ResolvesPerElementIgnoringCaseAndNeverLeadsOut) {
    TempDir root;
    const fs::path base = root.Path() / "Install";
    root.Write("Install/Data/Textures/Wood.tga", "x");
    root.Write("Install/data/models/ship.scn", "x");
    root.Write("outside.tga", "x");
    fs::create_directories(base / "links");
    // These links live inside the base but point outside it, so resolving through them must be
    // refused.
    fs::create_symlink(root.Path() / "outside.tga", base / "links" / "out.tga");
    fs::create_directory_symlink(root.Path(), base / "up");
    // With a trailing separator here, each expected path is simply baseText followed by the found
    // part.
    const std::string baseText = base.string() + "/";

    struct Case {
        const char* name;
        const char* found;  // below the base; null: refused
    };
    const Case cases[] = {
        // Both "Data" and "data" exist: each spelling is tried until the whole name is found.
        {"DATA\\TEXTURES\\WOOD.TGA", "Data/Textures/Wood.tga"},
        {"data/models/SHIP.scn", "data/models/ship.scn"},
        {"data/models/new.scn", "data/models/new.scn"},  // a file still to be written
        {"links/out.tga", nullptr},                      // a link leading out
        {"up/outside.tga", nullptr},                     // a folder link leading out
        {"../outside.tga", nullptr},
        {"/etc/passwd", nullptr},
        {"c:/x.tga", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused name gives an empty optional, while a missing final file still resolves.
        const std::optional<std::string> found = TGDataName(c.name).ResolveDataPath(baseText);
        ASSERT_EQ(found.has_value(), c.found != nullptr);
        if (found) {
            EXPECT_EQ(*found, baseText + c.found);
        }
    }
    // The base keeps its own letter case, with or without a trailing separator.
    EXPECT_EQ(TGDataName("data/models/ship.scn").ResolveDataPath(base.string()), baseText + "data/models/ship.scn");
}

TEST(TGDataNameTest, AsciiCaseLeavesOtherBytesAlone) {
    // Each neighbour of the letter ranges ('@', '[', '`', '{') checks that only A to Z and a to z
    // change, and the two UTF-8 bytes are kept.
    std::string text = "AbZ@[`{\xC3\x89";
    platform::LowerAsciiInPlace(text);
    EXPECT_EQ(text, "abz@[`{\xC3\x89");
    EXPECT_EQ(platform::ToUpperAscii('q'), 'Q');
    EXPECT_EQ(platform::ToUpperAscii('{'), '{');
    EXPECT_TRUE(platform::EqualsIgnoringAsciiCase("Data.ZIP", "data.zip"));
    EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("data", "data2"));
    // These two characters differ only in bytes outside ASCII, so they compare unequal.
    EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("\xC3\x89", "\xC3\xA9"));
}

}  // namespace

}  // namespace tg_data_name_test
