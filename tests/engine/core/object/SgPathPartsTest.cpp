/*
 * Checks that SgPathParts splits a path into drive, directory, file name and extension, and that
 * Join rebuilds a path from those parts with any sub-directory placed between the directory and
 * the file name. The first test is table-driven: each path is parsed, its four parts are compared,
 * a sub-directory is set, and Join is called twice to show that joining leaves the parts as they
 * were. The second test sets parts without their colon, slash or dot and expects Join to supply
 * them.
 */
#include "engine/core/object/SgPathParts.h"

#include <gtest/gtest.h>

#include <string>

namespace sg_path_parts_test {

namespace {

TEST(SgPathPartsTest, SplitsAndJoinsWithSubDirectory) {
    struct Case {
        const char* path;
        const char* drive;
        const char* directory;
        const char* fileName;
        const char* extension;
        const char* subDirectory;
        const char* joined;
    };
    // Backslashes come back as forward slashes in both the directory and the joined path. The last
    // dot in the name starts the extension, so "archive.tar.gz" gives "archive.tar" and ".gz", and
    // ".hidden" is all extension. A dot in a directory name, as in "dir.v2/", is not an extension.
    // An empty sub-directory adds nothing, and a non-empty one gets a trailing slash.
    const Case cases[] = {
        {"D:\\tex\\wood.tga", "D:", "/tex/", "wood", ".tga", "maps", "D:/tex/maps/wood.tga"},
        {"D:\\tex\\wood.tga", "D:", "/tex/", "wood", ".tga", "", "D:/tex/wood.tga"},
        {"data/models/craft.scn", "", "data/models/", "craft", ".scn", "", "data/models/craft.scn"},
        {"wood.tga", "", "", "wood", ".tga", "maps", "maps/wood.tga"},
        {"tex\\", "", "tex/", "", "", "maps\\", "tex/maps/"},
        {"archive.tar.gz", "", "", "archive.tar", ".gz", "", "archive.tar.gz"},
        {".hidden", "", "", "", ".hidden", "", ".hidden"},
        {"dir.v2/file", "", "dir.v2/", "file", "", "", "dir.v2/file"},
        {"C:", "C:", "", "", "", "", "C:"},
        {"C:name", "C:", "", "name", "", "", "C:name"},
        {"/abs/path/", "", "/abs/path/", "", "", "sub", "/abs/path/sub/"},
        {"", "", "", "", "", "maps", "maps/"},
    };
    for (const Case& c : cases) {
        SgPathParts parts(c.path);
        EXPECT_EQ(parts.GetDrive(), c.drive) << c.path;
        EXPECT_EQ(parts.GetDirectory(), c.directory) << c.path;
        EXPECT_EQ(parts.GetFileName(), c.fileName) << c.path;
        EXPECT_EQ(parts.GetExtension(), c.extension) << c.path;
        EXPECT_EQ(parts.GetSubDirectory(), "") << c.path;
        parts.SetSubDirectory(c.subDirectory);
        EXPECT_EQ(parts.Join(), c.joined) << c.path << " + " << c.subDirectory;
        EXPECT_EQ(parts.Join(), c.joined) << "joining does not change the parts";
        EXPECT_EQ(parts.GetDirectory(), c.directory);
    }
}

TEST(SgPathPartsTest, JoinCompletesPartsSetWithoutTheirPunctuation) {
    SgPathParts parts("x");
    parts.SetDrive("E");
    parts.SetDirectory("art\\tex");
    parts.SetFileName("stone");
    parts.SetExtension("bmp");
    EXPECT_EQ(parts.Join(), "E:art/tex/stone.bmp");
    parts.SetDrive("");
    parts.SetDirectory("");
    EXPECT_EQ(parts.Join(), "stone.bmp");
}

}  // namespace

}  // namespace sg_path_parts_test
