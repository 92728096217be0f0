// The scene writer's recipes and the dump tool, compiled in from the tools' own sources.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LegacySceneWriter.h"
#include "tests/support/TempDir.h"
#include "tools/scenedump/SceneDump.cpp"
#include "tools/scenewriter/SceneRecipes.cpp"

namespace {

using halvorn::test::EngineTest;
using halvorn::test::LegacySceneWriter;
using halvorn::test::TempDir;

class SceneToolsTest : public EngineTest {
protected:
    // Runs once for the whole suite, before its first test, rather than before each test.
    static void SetUpTestSuite() { RegisterEngineClasses(); }

    // The dump of a file with the address lines ("this = ...") left out, since they vary by run.
    static std::vector<std::string> DumpLines(const std::string& path) {
        // The dump must exit 0. rfind(..., 0) != 0 keeps each line that does not begin with the
        // prefix.
        std::ostringstream out, errors;
        EXPECT_EQ(DumpScene(path.c_str(), out, errors), 0) << errors.str();
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("this = ", 0) != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_F(SceneToolsTest, EveryRecipeSavesAFileThatLoadsAndSavesAgainUnchanged) {
    TempDir dir;
    // An empty recipe list would let the loop below pass without checking anything.
    ASSERT_FALSE(GetSceneRecipes().empty());
    for (const SceneRecipe& recipe : GetSceneRecipes()) {
        // Failures inside the loop name the recipe they came from.
        SCOPED_TRACE(recipe.name);
        SgStream writer;
        recipe.build(writer);
        const std::string path = dir.File(std::string(recipe.name) + ".scn");
        ASSERT_TRUE(writer.Save(path.c_str()));
        std::vector<std::uint8_t> written;
        // The memory image of what was written is the reference the reloaded stream is compared
        // with.
        ASSERT_TRUE(writer.SaveToMemory(written));

        SgStream reader;
        ASSERT_TRUE(reader.Load(path.c_str())) << reader.GetLastResult().detail;
        // Loading the file back must give the same number of top-level objects, and saving it
        // again must give the same bytes, so nothing changes on the way through the file.
        EXPECT_EQ(reader.GetTopObjectCount(), writer.GetTopObjectCount());
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(reader.SaveToMemory(again));
        EXPECT_EQ(again, written);
    }
}

TEST_F(SceneToolsTest, DumpListsTheTopLevelObjectsOfAGeneratedFile) {
    TempDir dir;
    SgStream writer;
    FindSceneRecipe("extra-data-chain")->build(writer);
    const std::string path = dir.File("chain.scn");
    ASSERT_TRUE(writer.Save(path.c_str()));
    // One header line with the path and the count. Then, for each top-level object, one heading
    // per class from SgObject down to its own class, each followed by its field lines.
    const std::vector<std::string> expected = {
        path + ": 1 top-level objects",
        "top-level object 0: SgExtraData",
        "--- SgObject ---",
        "m_uiRefCount = 1",
        "--- SgExtraData ---",
        "m_uiSize = 9",
    };
    EXPECT_EQ(DumpLines(path), expected);
}

TEST_F(SceneToolsTest, DumpListsTheTopLevelObjectsOfATextHeaderFile) {
    // Two records are marked top-level and the plain SgExtraData between them is not. The dump
    // therefore counts 2 and numbers the listed objects 0 and 1.
    LegacySceneWriter legacy("3.3.0.5");
    legacy.TopLevel().Record("SgStringExtraData", 0x10).Fields().U32(0).U32(4).String("old!");
    legacy.Record("SgExtraData", 0x20).Fields().U32(0).U32(0);
    // The U16 and F32 written after the two U32 fields show up as no field lines under the
    // SgVertWeightsExtraData heading.
    legacy.TopLevel().Record("SgVertWeightsExtraData", 0x30).Fields().U32(0).U32(0).U16(1).F32(0.5f);
    const std::vector<std::uint8_t> bytes = legacy.Finish();
    TempDir dir;
    const std::string path = dir.Write("old.scn", std::string(bytes.begin(), bytes.end()));
    const std::vector<std::string> expected = {
        path + ": 2 top-level objects",
        "top-level object 0: SgStringExtraData",
        "--- SgObject ---",
        "m_uiRefCount = 1",
        "--- SgExtraData ---",
        "m_uiSize = 4",
        "--- SgStringExtraData ---",
        "m_pString = old!",
        "top-level object 1: SgVertWeightsExtraData",
        "--- SgObject ---",
        "m_uiRefCount = 1",
        "--- SgExtraData ---",
        "m_uiSize = 0",
        "--- SgVertWeightsExtraData ---",
    };
    EXPECT_EQ(DumpLines(path), expected);
}

TEST_F(SceneToolsTest, DumpReportsAFileThatDoesNotLoad) {
    TempDir dir;
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the embedded \x00 bytes; a plain literal would
    // end at the first of them.
    const std::string path = dir.Write("bad.scn", "Scenegraph File Format, Version 4.0.0.2\n\x03\x00\x00\x04"s);
    std::ostringstream out, errors;
    EXPECT_EQ(DumpScene(path.c_str(), out, errors), 1);
    EXPECT_EQ(errors.str(), path + ": error 4: Unknown scene file version.\n");

    // A first line without a blank has no error code, but its reason.
    const std::string noBlank = dir.Write("noblank.scn", "Scenegraph\n");
    std::ostringstream none, reasons;
    EXPECT_EQ(DumpScene(noBlank.c_str(), none, reasons), 1);
    // The same one-line form is used here, with 0 where a code would stand.
    EXPECT_EQ(reasons.str(), noBlank + ": error 0: is not a scene file (the first line has no blank)\n");
}

}  // namespace
