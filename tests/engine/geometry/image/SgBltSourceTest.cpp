/*
 * Tests SgBltSource's saved records with pixel data, with a file name and with neither, and loads
 * them back through SgStream. It checks that loading asks recording renderers to prepare the
 * source, and that the reported size comes from renderer data once set, otherwise from pixel data.
 * It also checks that file names resolve only inside the working folder. A source is on the list
 * from construction until its last pointer is dropped.
 */
#include "engine/geometry/image/SgBltSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/TempDir.h"

namespace sg_blt_source_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::RecordingRenderer;
using halvorn::test::SceneBytes;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;

class SgBltSourceTest : public EngineTest {
protected:
    // Registers the engine classes once for the suite, so SgStream can create an SgBltSource from
    // its class name while loading.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// This renderer data has a fixed size of 640 x 480, so the test can tell its size apart from the
// pixel data's.
class SizedData : public SgBltSource::RendererData {
public:
    std::uint32_t GetWidth() const override { return 640; }
    std::uint32_t GetHeight() const override { return 480; }
};

bool InList(const SgBltSource* source) {
    // Walks the list from its head through each GetListNext. The argument is only compared, never
    // dereferenced, so it can be a source that has already been destroyed.
    for (SgBltSource* s = SgBltSource::GetListHead(); s != nullptr; s = s->GetListNext()) {
        if (s == source) {
            return true;
        }
    }
    return false;
}

TEST_F(SgBltSourceTest, RecordsOfPixelDataAndOfFiles) {
    // Saved with pixel data and no file name: 0, 1, then the pixel data's link id (1, registered
    // after the blit source).
    const SgPointer<SgBltSource> source = new SgBltSource;
    source->SetPixelData(SgPixelData::Create(1, 1, SgPixelLayout::RGB24, 1));
    SgStream writer;
    writer.InsertTopObject(source);
    Bytes saved;
    ASSERT_TRUE(writer.SaveToMemory(saved));
    const std::size_t record = 48 + 4 + 11;  // header, class name "SgBltSource"
    ASSERT_GT(saved.size(), record + 6);
    EXPECT_EQ(Bytes(saved.begin() + record, saved.begin() + record + 6), (Bytes{0, 1, 1, 0, 0, 0}));

    const auto saveOf = [](SgBltSource* blt) {
        SgStream out;
        out.InsertTopObject(blt);
        Bytes bytes;
        EXPECT_TRUE(out.SaveToMemory(bytes));
        return bytes;
    };
    const SgPointer<SgBltSource> empty = new SgBltSource;
    SceneBytes emptyFile;
    emptyFile.Header(1).String("SgBltSource").U8(0).U8(0).U32(1).U32(0);
    EXPECT_EQ(saveOf(empty), emptyFile.Bytes());

    const SgPointer<SgBltSource> named = new SgBltSource;
    named->SetFileName("Textures/Cursor.tga");
    SceneBytes namedFile;
    // A named record writes 1 and then the name, with no pixel-data byte after it, unlike the two
    // zero bytes of the empty record.
    namedFile.Header(1).String("SgBltSource").U8(1).String("Textures/Cursor.tga").U32(1).U32(0);
    EXPECT_EQ(saveOf(named), namedFile.Bytes());

    // Loading back: the pixel data link resolves, and the file record keeps its name.
    SgStream reader;
    ASSERT_TRUE(reader.LoadFromMemory(saved)) << reader.GetLastResult().detail;
    auto* loaded = SgDynamicCast<SgBltSource>(reader.GetTopObject(0));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetPixelData(), nullptr);
    EXPECT_EQ(loaded->GetWidth(), 1u);
    // IsEqualTo compares the loaded copy with the original source, which checks the whole round
    // trip.
    EXPECT_TRUE(loaded->IsEqualTo(source));
    SgStream fileReader;
    ASSERT_TRUE(fileReader.LoadFromMemory(namedFile.Span()));
    EXPECT_STREQ(SgDynamicCast<SgBltSource>(fileReader.GetTopObject(0))->GetFileName(), "Textures/Cursor.tga");
}

TEST_F(SgBltSourceTest, RenderersPrepareLinkedSourcesUntilOneRefuses) {
    // Renderer a refuses blit sources, so preparation on load stops at a. Renderer a records one
    // call and b records none.
    const SgPointer<RecordingRenderer> a = new RecordingRenderer("a", {.bltSources = false});
    const SgPointer<RecordingRenderer> b = new RecordingRenderer("b");
    SceneBytes file;
    file.Header(1).String("SgBltSource").U8(0).U8(0).U32(1).U32(0);
    SgStream reader;
    ASSERT_TRUE(reader.LoadFromMemory(file.Span()));
    EXPECT_EQ(a->GetCalls(), (Calls{"a blt"}));
    EXPECT_TRUE(b->GetCalls().empty());

    // Once a's answers are reset, creating renderer data succeeds and b records its call.
    a->SetAnswers({});
    auto* source = SgDynamicCast<SgBltSource>(reader.GetTopObject(0));
    EXPECT_TRUE(source->CreateRendererData());
    EXPECT_EQ(b->GetCalls(), (Calls{"b blt"}));
}

TEST_F(SgBltSourceTest, SizeAndListAndNames) {
    SgPointer<SgBltSource> source = new SgBltSource;
    EXPECT_TRUE(InList(source));
    // A new source is listed from construction and reports size 0 until it has pixel data.
    EXPECT_EQ(source->GetWidth(), 0u);
    source->SetPixelData(SgPixelData::Create(8, 2, SgPixelLayout::RGB24, 1));
    EXPECT_EQ(source->GetWidth(), 8u);
    EXPECT_EQ(source->GetHeight(), 2u);
    source->SetRendererData(std::make_unique<SizedData>());
    // The renderer data's 640 x 480 now takes the place of the pixel data's 8 x 2.
    EXPECT_EQ(source->GetWidth(), 640u);
    EXPECT_EQ(source->GetHeight(), 480u);

    // Names resolve inside the installation folder only.
    TempDir dir;
    dir.Write("install/textures/cursor.tga", "x");
    dir.Write("secret.tga", "x");
    // The path is made canonical so the expected path has the same form as the resolved one.
    const std::filesystem::path install = std::filesystem::canonical(dir.Path() / "install");
    const ScopedWorkingDir cwd(install);
    // Backslashes and a different case still find textures/cursor.tga inside the working folder.
    source->SetFileName("Textures\\CURSOR.tga");
    EXPECT_EQ(source->GetPlatformFileName(), (install / "textures/cursor.tga").string());
    source->SetFileName("../secret.tga");
    // A name leading out of the working folder resolves to an empty string, even though the file
    // exists.
    EXPECT_TRUE(source->GetPlatformFileName().empty());
    source->SetFileName(nullptr);
    EXPECT_EQ(source->GetFileName(), nullptr);

    const SgBltSource* gone = source.Get();
    // Dropping the last pointer removes the source from the list.
    source = nullptr;
    EXPECT_FALSE(InList(gone));
}

}  // namespace

}  // namespace sg_blt_source_test
