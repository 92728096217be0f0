/*
 * Tests source textures: how they are made from a file name or from pixel data, how each renderer
 * is asked to precache them, how names resolve inside the installation folder, how pixels load
 * through the current image loader, how one stream shares one object per file, and how the global
 * texture list keeps its order. Each test runs in a temporary folder that becomes the working
 * directory, so relative names resolve against it. Scene records are built by hand with SceneBytes
 * so that loaded and saved bytes can be compared exactly.
 */
#include "engine/geometry/image/SgSourceTexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/TempDir.h"

namespace sg_source_texture_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::RecordingRenderer;
using halvorn::test::SceneBytes;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;
using Calls = std::vector<std::string>;

constexpr std::uint32_t kNone = SceneBytes::kNone;

// Walks the global texture list. Tests take a count before and after to show that a texture was
// added or that refused ones were released.
std::uint32_t LiveTextures() {
    std::uint32_t count = 0;
    for (SgTexture* t = SgTexture::GetListHead(); t != nullptr; t = t->GetListNext()) {
        ++count;
    }
    return count;
}

// Its fixed 64 x 32 size differs from the 8 x 4 pixel data used below, so a test can tell which
// source the size came from.
class SizedData : public SgTexture::RendererData {
public:
    std::uint32_t GetWidth() const override { return 64; }
    std::uint32_t GetHeight() const override { return 32; }
};

// Runs in a temporary installation folder holding "Textures/Wood.tga" and "textures/stone.scn".
class SgSourceTextureTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        // The file's bytes are never decoded; these tests only need the name to resolve.
        dir_.Write("install/Textures/Wood.tga", "not read");
        // Paths are canonical so they match the resolved names, which are compared as whole
        // strings below.
        install_ = std::filesystem::canonical(dir_.Path() / "install");
        // Members are destroyed in reverse order, so the working directory is restored before the
        // temporary folder is removed.
        cwd_ = std::make_unique<ScopedWorkingDir>(install_);
    }

    TempDir dir_;
    std::filesystem::path install_;
    std::unique_ptr<ScopedWorkingDir> cwd_;
};

// One source-texture record: the SgObjectNET part (name, no extra data, no controllers), then the
// texture's own fields.
void ExternalTexture(SceneBytes& b, const char* name, const char* file, std::uint32_t pixelLayout = 5) {
    b.ObjectHead("SgSourceTexture", name);
    // The leading 1 marks a file-backed texture. The three words read back as the format
    // preferences, with pixelLayout first; the RecordsLoad test expects {2, 2, 3}.
    b.U8(1).String(file).U32(pixelLayout).U32(2).U32(3).U8(1);
}

TEST_F(SgSourceTextureTest, CreationAsksEveryRendererAndARefusalReleasesTheTexture) {
    const SgPointer<RecordingRenderer> a = new RecordingRenderer("a");
    const SgPointer<RecordingRenderer> b = new RecordingRenderer("b");
    const std::uint32_t textures = LiveTextures();
    const SgTexture::FormatPreferences preferences{1, 0, 1};

    // The backslash and lower-case spelling still resolve to Textures/Wood.tga, but the name is
    // kept exactly as it was given.
    const SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromFile("textures\\wood.tga", preferences);
    ASSERT_TRUE(texture);
    EXPECT_EQ(a->GetCalls(), (Calls{"a precache"}));
    EXPECT_EQ(b->GetCalls(), (Calls{"b precache"}));
    // The renderer is handed the new texture itself.
    EXPECT_EQ(b->GetSubjects().back(), texture.Get());
    EXPECT_STREQ(texture->GetFileName(), "textures\\wood.tga");
    EXPECT_EQ(texture->GetPlatformFileName(), (install_ / "Textures/Wood.tga").string());
    EXPECT_EQ(texture->GetPreferences(), preferences);
    EXPECT_EQ(LiveTextures(), textures + 1);

    // Once one renderer refuses, creation returns null. Renderer a is still asked once for each of
    // the two refused creations.
    b->SetAnswers({.sourceTextures = false});
    a->ClearCalls();
    EXPECT_FALSE(SgSourceTexture::CreateFromFile("textures/wood.tga", preferences));
    EXPECT_FALSE(SgSourceTexture::CreateFromPixelData(SgPixelData::Create(2, 2, SgPixelLayout::RGB24), preferences));
    EXPECT_EQ(a->GetCalls(), (Calls{"a precache", "a precache"}));
    // The refused textures are gone, not leaked (the fixture also checks the live-object count).
    EXPECT_EQ(LiveTextures(), textures + 1);

    // The setting is static, so it is switched back on straight after the call that needs it,
    // leaving later tests unaffected.
    SgSourceTexture::SetCreateRendererDataAtCreation(false);
    a->ClearCalls();
    EXPECT_TRUE(SgSourceTexture::CreateFromFile("textures/wood.tga", preferences));
    SgSourceTexture::SetCreateRendererDataAtCreation(true);
    EXPECT_TRUE(a->GetCalls().empty());
}

TEST_F(SgSourceTextureTest, SizeComesFromRendererDataThenPixelData) {
    // A name that resolves to no file still gives a texture, but it has an empty platform name and
    // no size.
    const SgPointer<SgSourceTexture> empty = SgSourceTexture::CreateFromFile("missing.tga", {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetWidth(), 0u);
    EXPECT_EQ(empty->GetHeight(), 0u);
    EXPECT_TRUE(empty->GetPlatformFileName().empty());

    const SgPointer<SgSourceTexture> texture =
        SgSourceTexture::CreateFromPixelData(SgPixelData::Create(8, 4, SgPixelLayout::RGB24), {});
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetFileName(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 8u);
    EXPECT_EQ(texture->GetHeight(), 4u);
    // Renderer data takes priority over pixel data for the size.
    texture->SetRendererData(std::make_unique<SizedData>());
    EXPECT_EQ(texture->GetWidth(), 64u);
    EXPECT_EQ(texture->GetHeight(), 32u);
    // With neither renderer data nor pixel data, the size falls back to 0.
    texture->SetRendererData(nullptr);
    texture->DestroyAppPixelData();
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 0u);
}

TEST_F(SgSourceTextureTest, NamesOnlyResolveInsideTheInstallationFolder) {
    dir_.Write("outside.tga", "secret");
    // Refused names include parent steps in either slash style, a drive letter and an absolute
    // root path.
    const char* const refused[] = {
        "../outside.tga", "Textures/../../outside.tga", "..\\outside.tga", "C:\\outside.tga", "/etc/passwd",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SgSourceTexture::ResolveImageFileName(name, nullptr).empty());
    }
    const std::string absolute = (dir_.Path() / "outside.tga").string();
    // An absolute path is refused even though the file exists.
    EXPECT_TRUE(SgSourceTexture::ResolveImageFileName(absolute, nullptr).empty());
    // Each path component is matched without regard to case.
    EXPECT_EQ(SgSourceTexture::ResolveImageFileName("TEXTURES/wood.TGA", nullptr),
              (install_ / "Textures/Wood.tga").string());

    // A texture named outside the folder never opens its file.
    const SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromFile(absolute, {});
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->GetPlatformFileName().empty());
    texture->LoadPixelDataFromFile();
    EXPECT_EQ(texture->GetPixelData(), nullptr);
}

TEST_F(SgSourceTextureTest, PixelDataIsReadThroughTheCurrentLoader) {
    const SgPointer<SgPixelData> image = SgPixelData::Create(2, 2, SgPixelLayout::RGB24, 1);
    // One nonzero byte keeps the equality check from passing on all-zero pixels.
    image->GetPixels()[0] = 0x77;
    SgStream writer;
    writer.InsertTopObject(image);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(writer.SaveToMemory(bytes));
    dir_.Write("install/textures/stone.scn", std::string(bytes.begin(), bytes.end()));

    // Installs an SgImageLoader as the current loader for the rest of this test.
    const halvorn::test::ScopedCurrentImageLoader current(new SgImageLoader);
    const SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromFile("Textures/Stone.SCN", {});
    ASSERT_TRUE(texture);
    texture->LoadPixelDataFromFile();
    ASSERT_NE(texture->GetPixelData(), nullptr);
    EXPECT_TRUE(texture->GetPixelData()->IsEqualTo(image));
    EXPECT_EQ(texture->GetWidth(), 2u);

    // A file that arrives after the texture was made is found when the pixels are read.
    const SgPointer<SgSourceTexture> late = SgSourceTexture::CreateFromFile("textures/late.scn", {});
    ASSERT_TRUE(late);
    // The file does not exist yet, so the platform name is still empty; resolution is tried again
    // when the pixels are loaded.
    EXPECT_TRUE(late->GetPlatformFileName().empty());
    dir_.Write("install/textures/late.scn", std::string(bytes.begin(), bytes.end()));
    late->LoadPixelDataFromFile();
    EXPECT_NE(late->GetPixelData(), nullptr);

    // A texture without a file name keeps its pixel data.
    const SgPointer<SgSourceTexture> held = SgSourceTexture::CreateFromPixelData(image, {});
    // With no file name, loading leaves the given pixel data untouched, and it is the same object.
    held->LoadPixelDataFromFile();
    EXPECT_EQ(held->GetPixelData(), image.Get());
}

// Reads a texture's image as soon as it is asked to make the texture's data, as a real renderer
// does.
class LoadingRenderer : public RecordingRenderer {
public:
    bool PrecacheSourceTexture(SgSourceTexture* texture) override {
        // The base call runs first so the call is recorded before the load, which may itself
        // create textures.
        RecordingRenderer::PrecacheSourceTexture(texture);
        texture->LoadPixelDataFromFile();
        return true;
    }
};

TEST_F(SgSourceTextureTest, AnImageSceneFileNamingItselfDoesNotRecurse) {
    SceneBytes b;
    b.Header(1);
    ExternalTexture(b, "self", "textures/self.scn");
    // This is the top-object list: a count of 1, then the object index 0.
    b.U32(1).U32(0);
    dir_.Write("install/textures/self.scn", std::string(b.Bytes().begin(), b.Bytes().end()));
    const SgPointer<LoadingRenderer> renderer = new LoadingRenderer;
    const halvorn::test::ScopedCurrentImageLoader current(new SgImageLoader);

    const SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromFile("textures/self.scn", {});
    ASSERT_TRUE(texture);
    // The file holds a texture, not pixel data; the texture inside it was refused its image.
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    // One call is for the outer texture and one for the texture read back from the file. Any
    // further call would mean the loading had recursed.
    EXPECT_EQ(renderer->GetCalls().size(), 2u);
}

TEST_F(SgSourceTextureTest, TexturesNamingOneFileInOneStreamAreOneObject) {
    const SgPointer<RecordingRenderer> renderer = new RecordingRenderer("r");
    SceneBytes b;
    b.Header(4);
    ExternalTexture(b, "first", "textures/wood.tga");
    ExternalTexture(b, "second", "Textures\\WOOD.tga");  // the same file, spelt differently
    ExternalTexture(b, "third", "missing.tga");
    ExternalTexture(b, "fourth", "missing.tga");
    b.U32(4).U32(0).U32(1).U32(2).U32(3);

    SgStream stream;
    stream.SetFileName((install_ / "scene.scn").string());
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    ASSERT_EQ(stream.GetTopObjectCount(), 4u);
    auto* wood = SgDynamicCast<SgSourceTexture>(stream.GetTopObject(0));
    ASSERT_NE(wood, nullptr);
    // The second record resolves to the same file, so the stream hands back the first object.
    EXPECT_EQ(stream.GetTopObject(1), wood);
    EXPECT_STREQ(wood->GetName(), "first");
    EXPECT_EQ(wood->GetPlatformFileName(), (install_ / "Textures/Wood.tga").string());
    auto* missing = SgDynamicCast<SgSourceTexture>(stream.GetTopObject(2));
    ASSERT_NE(missing, nullptr);
    // Unresolved names are shared by name as well, but never with the texture of another name.
    EXPECT_EQ(stream.GetTopObject(3), missing);
    EXPECT_NE(missing, wood);
    // Each shared texture asked the renderer once.
    EXPECT_EQ(renderer->GetCalls(), (Calls{"r precache", "r precache"}));

    // A later file read by the same stream shares the texture too.
    SceneBytes again;
    again.Header(1);
    ExternalTexture(again, "again", "textures/wood.tga");
    again.U32(1).U32(0);
    // The second load reuses the texture, and the name from its own record is not applied.
    ASSERT_TRUE(stream.LoadFromMemory(again.Span()));
    EXPECT_EQ(stream.GetTopObject(0), wood);
    EXPECT_STREQ(wood->GetName(), "first");
}

TEST_F(SgSourceTextureTest, RecordsLoadAndSaveByteForByte) {
    // A texture of embedded pixel data and one of a file.
    SceneBytes b;
    b.Header(3);
    b.ObjectHead("SgSourceTexture", "embedded");
    // The leading 0 marks embedded pixel data. The three preference words give {0, 1, 0}, and the
    // final 0 reads back as the static flag.
    b.U8(0).U8(1).U32(1).U32(0).U32(1).U32(0).U8(0);
    b.String("SgPixelData").U32(0).U32(0xFF).U32(0xFF00).U32(0xFF0000).U32(0);
    b.U32(24).U32(SgPixelLayout::RGB24.GetKeyA()).U32(SgPixelLayout::RGB24.GetKeyB());
    // The last three bytes are the pixels, so pixel index 2 is 7.
    b.U32(kNone).U32(1).U32(3).U32(1).U32(1).U32(0).U32(3).U8(9).U8(8).U8(7);
    ExternalTexture(b, "file", "textures/wood.tga", 2);
    // Three objects are stored: the embedded texture, its pixel data and the file texture. Only
    // indices 0 and 2 are listed as top objects.
    b.U32(2).U32(0).U32(2);

    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* embedded = SgDynamicCast<SgSourceTexture>(stream.GetTopObject(0));
    auto* file = SgDynamicCast<SgSourceTexture>(stream.GetTopObject(1));
    ASSERT_TRUE(embedded && file);
    ASSERT_NE(embedded->GetPixelData(), nullptr);
    EXPECT_EQ(embedded->GetPixelData()->GetPixels()[2], 7);
    EXPECT_EQ(embedded->GetPreferences(), (SgTexture::FormatPreferences{0, 1, 0}));
    EXPECT_EQ(embedded->GetStaticFlag(), 0);
    EXPECT_EQ(embedded->GetWidth(), 1u);
    EXPECT_EQ(file->GetPreferences(), (SgTexture::FormatPreferences{2, 2, 3}));
    EXPECT_EQ(file->GetPixelData(), nullptr);

    SgStream writer;
    writer.InsertTopObject(embedded);
    writer.InsertTopObject(file);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(writer.SaveToMemory(saved));
    // Saving both top objects reproduces every byte that was loaded.
    EXPECT_EQ(saved, b.Bytes());

    SgViewerStrings lines;
    file->AddViewerStrings(lines);
    EXPECT_EQ(lines.back(), "--- SgSourceTexture ---");
}

TEST_F(SgSourceTextureTest, OldFilesReadPreferenceFourAsFive) {
    SceneBytes b;
    b.Header(2, 0x0303000B);  // 3.3.0.11
    ExternalTexture(b, "old", "a.tga", 4);
    ExternalTexture(b, "other", "b.tga", 3);
    b.U32(2).U32(0).U32(1);
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* old = SgDynamicCast<SgSourceTexture>(stream.GetTopObject(0));
    ASSERT_NE(old, nullptr);
    // Under this older header, preference 4 is read as 5, while 3 is left as it is.
    EXPECT_EQ(old->GetPixelLayoutPreference(), 5u);
    EXPECT_EQ(SgDynamicCast<SgSourceTexture>(stream.GetTopObject(1))->GetPixelLayoutPreference(), 3u);

    SgStream writer;
    writer.InsertTopObject(old);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(writer.SaveToMemory(saved));
    SceneBytes expected;
    expected.Header(1);
    // The save writes a current header, so the value is stored as 5.
    ExternalTexture(expected, "old", "a.tga", 5);
    expected.U32(1).U32(0);
    EXPECT_EQ(saved, expected.Bytes());

    // A current file keeps 4.
    SceneBytes current;
    current.Header(1);
    ExternalTexture(current, "new", "a.tga", 4);
    current.U32(1).U32(0);
    SgStream reader;
    ASSERT_TRUE(reader.LoadFromMemory(current.Span()));
    EXPECT_EQ(SgDynamicCast<SgSourceTexture>(reader.GetTopObject(0))->GetPixelLayoutPreference(), 4u);
}

// The live textures, oldest first.
std::vector<const SgTexture*> TextureList() {
    std::vector<const SgTexture*> list;
    for (SgTexture* t = SgTexture::GetListHead(); t != nullptr; t = t->GetListNext()) {
        list.push_back(t);
    }
    return list;
}

TEST_F(SgSourceTextureTest, TheTextureListKeepsCreationOrderAsTexturesGo) {
    const std::vector<const SgTexture*> before = TextureList();
    SgPointer<SgSourceTexture> made[4];
    for (SgPointer<SgSourceTexture>& texture : made) {
        // Null pixel data still gives a texture, which is enough to take a place in the list.
        texture = SgSourceTexture::CreateFromPixelData(nullptr, {});
        ASSERT_TRUE(texture);
    }
    // The textures that existed before this test stay first, followed by this test's own textures
    // in creation order.
    const auto expect = [&](std::vector<const SgTexture*> mine) {
        std::vector<const SgTexture*> expected = before;
        expected.insert(expected.end(), mine.begin(), mine.end());
        EXPECT_EQ(TextureList(), expected);
    };
    expect({made[0], made[1], made[2], made[3]});
    // Dropping the last pointer releases the texture, and the list closes the gap.
    made[1] = nullptr;  // from the middle
    expect({made[0], made[2], made[3]});
    made[3] = nullptr;  // the tail: a new texture must follow the one before it
    const SgPointer<SgSourceTexture> later = SgSourceTexture::CreateFromPixelData(nullptr, {});
    // The new texture follows made[2], which was the tail before made[3] was released.
    expect({made[0], made[2], later});
    made[0] = nullptr;
    made[2] = nullptr;
    expect({later});
}

TEST_F(SgSourceTextureTest, Equality) {
    // Creation-time renderer data is switched off so that no renderer is involved in making these
    // textures.
    SgSourceTexture::SetCreateRendererDataAtCreation(false);
    const SgPointer<SgPixelData> image = SgPixelData::Create(2, 2, SgPixelLayout::RGB24, 1);
    const SgPointer<SgSourceTexture> named = SgSourceTexture::CreateFromFile("a.tga", {});
    const SgPointer<SgSourceTexture> sameName = SgSourceTexture::CreateFromFile("a.tga", {});
    const SgPointer<SgSourceTexture> otherName = SgSourceTexture::CreateFromFile("b.tga", {});
    const SgPointer<SgSourceTexture> embedded = SgSourceTexture::CreateFromPixelData(image, {});
    // This is a separate copy, so the comparison can only pass on equal contents.
    const SgPointer<SgSourceTexture> sameImage = SgSourceTexture::CreateFromPixelData(new SgPixelData(*image), {});
    const SgPointer<SgSourceTexture> otherPreferences = SgSourceTexture::CreateFromFile("a.tga", {1, 2, 3});
    SgSourceTexture::SetCreateRendererDataAtCreation(true);

    EXPECT_TRUE(named->IsEqualTo(sameName));
    EXPECT_FALSE(named->IsEqualTo(otherName));
    EXPECT_FALSE(named->IsEqualTo(embedded));
    EXPECT_FALSE(embedded->IsEqualTo(named));
    EXPECT_TRUE(embedded->IsEqualTo(sameImage));
    // Equal names with different preferences are not equal.
    EXPECT_FALSE(named->IsEqualTo(otherPreferences));
    // The static flag is part of the comparison as well.
    sameName->SetStaticFlag(0);
    EXPECT_FALSE(named->IsEqualTo(sameName));
    // An object of another class is never equal, even the texture's own source image.
    EXPECT_FALSE(named->IsEqualTo(image));
}

}  // namespace

}  // namespace sg_source_texture_test
