// The renderer's textures through the recording device: format tables, source textures copied
// level by level (pitch and blocks), recopies on new pixels or palettes, rendered textures with
// their targets across a reset, materials sent once per run, and the back-buffer capture and blit.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/dx8/SgDX8BltSourceData.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8RenderedTextureData.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8SourceTextureData.h"
#include "engine/dx8/SgDX8TextureFormatTable.h"
#include "engine/dx8/SgDX8TextureManager.h"
#include "engine/dx8/SgDX8Trace.h"
#include "engine/geometry/image/SgBltSource.h"
#include "engine/geometry/image/SgJPEGReader.h"
#include "engine/geometry/image/SgPalette.h"
#include "engine/geometry/image/SgRenderedTexture.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "samples/ImageSamples.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace sg_dx8_texture_data_test {

namespace {

using namespace platform::d3d8;
namespace fake = platform::d3d8::fake;
using Table = SgDX8TextureFormatTable;

// LevelRows strips these bytes, and the first source-texture test requires them to stay zero,
// which shows the copy steps by the locked pitch rather than by the row width.
constexpr std::uint32_t kPadding = 12;  // bytes after every row of the fake's surfaces

// 64 x 64 RGBA pixels whose every byte differs from its neighbours.
SgPointer<SgPixelData> MakeRgba(std::uint32_t side, std::uint32_t levels, std::uint8_t seed) {
    // The levels share one byte span and all of it is filled. Byte i is (i * 7 + seed) mod 256, so
    // seed 3 gives 3, 10, 17, ...
    SgPointer<SgPixelData> pixels = SgPixelData::Create(side, side, SgPixelLayout::RGBA32, levels);
    std::span<std::uint8_t> bytes = pixels->GetPixels();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    return pixels;
}

// The rows of a locked level, without their padding.
std::vector<std::uint8_t> LevelRows(IDirect3DTexture8* texture, std::uint32_t level, std::uint32_t rowBytes,
                                    std::uint32_t rows, std::vector<std::uint8_t>* padding = nullptr) {
    D3DLOCKED_RECT locked;
    // Locks read-only and copies rowBytes from each row, stepping by the pitch. When padding is
    // asked for, it collects the remaining Pitch - rowBytes bytes of each row as well.
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint8_t> out;
    const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
    for (std::uint32_t y = 0; y < rows; ++y) {
        out.insert(out.end(), bits + y * locked.Pitch, bits + y * locked.Pitch + rowBytes);
        if (padding != nullptr) {
            padding->insert(padding->end(), bits + y * locked.Pitch + rowBytes, bits + (y + 1) * locked.Pitch);
        }
    }
    texture->UnlockRect(level);
    return out;
}

// RGBA bytes as the device's A8R8G8B8 stores them: blue, green, red, alpha.
std::vector<std::uint8_t> AsArgb(std::span<const std::uint8_t> rgba) {
    // Swaps bytes 0 and 2 of each group of four, so R, G, B, A = 1, 2, 3, 4 becomes 3, 2, 1, 4. A
    // trailing group of fewer than four bytes is left as it is.
    std::vector<std::uint8_t> out(rgba.begin(), rgba.end());
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        std::swap(out[i], out[i + 2]);
    }
    return out;
}

class SgDX8TextureDataTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        SgProperty::CreateDefaults();
        EngineTest::SetUp();
        fake::ResetFake();
        // Set before the backend is selected, so every surface that the test's renderer creates
        // has 12 bytes after each row.
        fake::Script().rowPadding = kPadding;
        platform::d3d8::SelectBackend(&fake::FakeBackend());
        // The program's loader: the standard readers and JPEG.
        auto* loader = new SgStandardImageLoader;
        loader->AppendReader(std::make_unique<SgJPEGReader>());
        // Made the current loader, so CreateFromFile in these tests reads through it.
        SgImageLoader::SetCurrent(loader);
    }
    void TearDown() override {
        // The renderer goes before the backend is deselected, so its device objects are released
        // first and the leak check can pass.
        renderer_ = nullptr;
        platform::d3d8::SelectBackend(nullptr);
        EXPECT_EQ(fake::LiveObjectCount(), 0) << "device-layer objects left alive";
        EngineTest::TearDown();
    }
    void MakeRenderer() {
        // Windowed 800 x 600 in a 32-bit back buffer with a depth buffer.
        SgDX8Renderer::CreateResult made = SgDX8Renderer::Create({.width = 800, .height = 600});
        ASSERT_TRUE(made) << made.failure;
        renderer_ = made.renderer;
        // Cleared so that the tests see only the calls they cause themselves.
        fake::Log().clear();
    }
    IDirect3DTexture8* DeviceTexture(SgTexture* texture) {
        // The manager's created and mips results are thrown away; tests that check them call
        // GetD3DTexture directly.
        bool created = false;
        bool mips = false;
        return static_cast<IDirect3DTexture8*>(renderer_->GetTextureManager()->GetD3DTexture(texture, created, mips));
    }

    SgPointer<SgDX8Renderer> renderer_;
};

// --- Format table

TEST_F(SgDX8TextureDataTest, FormatTableTakesItsDefaultInTheFixedOrderAndMakesAWhiteTexture) {
    struct Case {
        std::vector<D3DFORMAT> offered;
        std::int32_t defaultEntry;
        D3DFORMAT whiteFormat;
    };
    const Case cases[] = {
        {{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}, 1, D3DFMT_R5G6B5},
        {{D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4}, 2, D3DFMT_X8R8G8B8},  // kinds 2 and 4 give 2
        {{D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5}, 3, D3DFMT_A1R5G5B5},
        {{D3DFMT_DXT1}, Table::kNone, D3DFMT_UNKNOWN},  // no default: creation fails
    };
    // Each case builds its own renderer from a reset script and drops it at the end, so no device
    // object carries over into the next case.
    for (const Case& c : cases) {
        fake::ResetFake();
        fake::Script().adapters[0].textureFormats = c.offered;
        renderer_ = SgDX8Renderer::Create({.width = 800, .height = 600}).renderer;
        // A table without a default entry makes creation fail, so no renderer comes back.
        if (c.defaultEntry == Table::kNone) {
            EXPECT_EQ(renderer_.Get(), nullptr);
            continue;
        }
        ASSERT_NE(renderer_.Get(), nullptr);
        const Table& table = renderer_->GetTextureFormats();
        EXPECT_EQ(table.GetDefaultEntry(Table::kTexture), c.defaultEntry);
        SgPixelData* white = table.GetDefaultTexture(Table::kTexture);
        ASSERT_NE(white, nullptr);
        EXPECT_EQ(white->GetWidth(), 4u);
        EXPECT_EQ(white->GetHeight(), 4u);
        EXPECT_EQ(white->GetLevelCount(), 1u);
        EXPECT_EQ(SgDX8PixelFormat::ToD3D(white->GetLayout()), c.whiteFormat);
        // The white default is 4 x 4 with one level, and every byte is 0xFF whatever the format.
        EXPECT_TRUE(std::all_of(white->GetPixels().begin(), white->GetPixels().end(),
                                [](std::uint8_t b) { return b == 0xFF; }));
        renderer_ = nullptr;
    }
}

TEST_F(SgDX8TextureDataTest, ClosestFormatFollowsDepthAlphaAndTheSourcesOwnKind) {
    MakeRenderer();
    const Table& table = renderer_->GetTextureFormats();
    // DXT1 has no colour fields, so every field after the kind is zero.
    const auto dxt1 = SgPixelLayout::FromFields(SgPixelLayout::kDXT1, 0, 0, 0, 0, 0);
    struct Case {
        SgTexture::FormatPreferences preferences;
        SgPixelLayout source;
        std::int32_t entry;
    };
    // Each case gives pixelLayout, a middle value and alpha. The entries seen here are 1 R5G6B5, 2
    // X8R8G8B8, 3 one-bit alpha, 4 four-bit alpha and 8 DXT1, and entry 5 is what a 32-bit image
    // with alpha gets.
    const Case cases[] = {
        {{5, 2, 3}, SgPixelLayout::RGBA32, 5},  // the image's own depth counts as 32 bits
        {{5, 2, 3}, SgPixelLayout::RGB24, 2},   // no alpha: X8R8G8B8
        {{1, 2, 0}, SgPixelLayout::RGB24, 1},   // 16 bits without alpha: R5G6B5
        {{1, 2, 1}, SgPixelLayout::RGBA32, 3},  // one-bit alpha
        {{3, 2, 3}, SgPixelLayout::RGBA32, 4},  // four-bit alpha
        {{5, 2, 3}, dxt1, 8},                   // blocks stay blocks
        {{0, 2, 0}, SgPixelLayout::PAL8, 2},    // no palette format offered: 32 bits
        {{4, 2, 3}, SgPixelLayout::RGBA32, Table::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.FindClosestPixelFormat(c.preferences, Table::kTexture, c.source), c.entry)
            << c.preferences.pixelLayout << "/" << c.preferences.alpha;
    }
    // Render targets: alpha wanted 5, 4, ...; otherwise 2, 5, ...
    EXPECT_EQ(table.ChooseRenderTargetEntry(Table::kRenderTarget, 1), 5);
    EXPECT_EQ(table.ChooseRenderTargetEntry(Table::kRenderTarget, 3), 2);
}

// --- Source textures

TEST_F(SgDX8TextureDataTest, PixelDataBecomesAManagedArgbTextureCopiedRowByRowPastThePadding) {
    MakeRenderer();
    SgPointer<SgPixelData> pixels = MakeRgba(64, 1, 3);
    // Turned off only around this call, so the device texture is made on first use and created
    // comes back true; later creations make their data straight away again.
    SgSourceTexture::SetCreateRendererDataAtCreation(false);
    SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromPixelData(pixels.Get(), {5, 0, 3});
    SgSourceTexture::SetCreateRendererDataAtCreation(true);
    ASSERT_NE(texture.Get(), nullptr);

    bool created = false;
    bool mips = true;
    auto* device =
        static_cast<IDirect3DTexture8*>(renderer_->GetTextureManager()->GetD3DTexture(texture.Get(), created, mips));
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(created);
    // A middle preference of 0 gives a single level, and the manager reports it as having no
    // mipmaps.
    EXPECT_FALSE(mips);
    // The arguments are 64 x 64, one level, usage 0, format 21 (A8R8G8B8) and pool 1 (managed).
    EXPECT_EQ(fake::LogLines("CreateTexture"), (std::vector<std::string>{"CreateTexture(64, 64, 1, 0, 21, 1)"}));
    EXPECT_EQ(device->GetPool(), D3DPOOL_MANAGED);
    std::vector<std::uint8_t> padding;
    EXPECT_EQ(LevelRows(device, 0, 64 * 4, 64, &padding), AsArgb(pixels->GetLevelPixels(0)));
    EXPECT_EQ(padding, std::vector<std::uint8_t>(64 * kPadding, 0)) << "the copy wrote into the padding";
    EXPECT_EQ(renderer_->GetTextureManager()->GetFormatKind(texture.Get()), SgPixelLayout::kTrueColorAlpha);
    EXPECT_TRUE(renderer_->GetTextureManager()->IsTextureReady(texture.Get()));

    // The renderer's default makes mipmap levels; every level lands in its surface.
    SgPointer<SgSourceTexture> mipmapped = SgSourceTexture::CreateFromPixelData(pixels.Get(), {5, 2, 3});
    IDirect3DTexture8* chain = DeviceTexture(mipmapped.Get());
    ASSERT_NE(chain, nullptr);
    // A middle value of 2 makes a full chain, 64 down to 1, which is seven levels.
    EXPECT_EQ(chain->GetLevelCount(), 7u);
    EXPECT_EQ(LevelRows(chain, 0, 64 * 4, 64), AsArgb(pixels->GetLevelPixels(0)));
    // Level 6 is 1 x 1, a single four-byte row.
    EXPECT_EQ(LevelRows(chain, 6, 4, 1).size(), 4u);
}

TEST_F(SgDX8TextureDataTest, BlockCompressedPixelsAreCopiedAsWholeBlocks) {
    MakeRenderer();
    // An 8 x 8 image is two rows of two 4 x 4 blocks, each 8 bytes in DXT1 or 16 in DXT3 and DXT5.
    for (const auto kind : {SgPixelLayout::kDXT1, SgPixelLayout::kDXT3, SgPixelLayout::kDXT5}) {
        const SgPixelLayout layout = SgPixelLayout::FromFields(kind, 0, 0, 0, 0, 0);
        SgPointer<SgPixelData> pixels = SgPixelData::Create(8, 8, layout, 1);
        for (std::size_t i = 0; i < pixels->GetPixels().size(); ++i) {
            // Byte i is (i * 13 + 1) mod 256, so the copy has to keep the block bytes in order.
            pixels->GetPixels()[i] = static_cast<std::uint8_t>(i * 13 + 1);
        }
        SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromPixelData(pixels.Get(), {5, 0, 3});
        IDirect3DTexture8* device = DeviceTexture(texture.Get());
        ASSERT_NE(device, nullptr) << kind;
        EXPECT_EQ(device->GetFormat(), SgDX8PixelFormat::ToD3D(layout));
        const std::uint32_t blockBytes = kind == SgPixelLayout::kDXT1 ? 8 : 16;
        // Two rows of two blocks, no padding for block formats.
        const std::vector<std::uint8_t> expected(pixels->GetPixels().begin(), pixels->GetPixels().end());
        // A row of blocks here is two blocks, 16 bytes in DXT1 and 32 in the others.
        EXPECT_EQ(LevelRows(device, 0, 2 * blockBytes, 2), expected) << kind;
    }
}

TEST_F(SgDX8TextureDataTest, NewPixelsOrPalettesAreCopiedAgainIntoTheSameTexture) {
    MakeRenderer();
    std::vector<SgPalette::Entry> colours(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Entry i has red i, so a pixel's red byte on the device shows which palette index it
        // used.
        colours[i] = {static_cast<std::uint8_t>(i), 0, 0, 255};
    }
    SgPointer<SgPixelData> pixels = SgPixelData::Create(4, 4, SgPixelLayout::PAL8, 1);
    std::fill(pixels->GetPixels().begin(), pixels->GetPixels().end(), std::uint8_t{10});
    pixels->SetPalette(new SgPalette(colours, false));
    SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromPixelData(pixels.Get(), {5, 0, 3});
    // Flag 0 makes the manager look for new pixel or palette revisions at each bind.
    texture->SetStaticFlag(0);
    IDirect3DTexture8* device = DeviceTexture(texture.Get());
    ASSERT_NE(device, nullptr);
    // An 8-bit palette image is expanded into a 32-bit texture without alpha.
    ASSERT_EQ(device->GetFormat(), D3DFMT_X8R8G8B8);

    struct Step {
        const char* what;
        void (*change)(SgPixelData&, std::vector<SgPalette::Entry>&);
        bool copied;
        std::uint8_t red;  // of pixel (0, 0) afterwards
    };
    // Steps run in order on the same pixels. Pixel 0 holds index 20 from the second step on, so
    // the palette steps change entry 20.
    const Step steps[] = {
        {"nothing changed", [](SgPixelData&, std::vector<SgPalette::Entry>&) {}, false, 10},
        {"new pixel revision",
         [](SgPixelData& p, std::vector<SgPalette::Entry>&) {
             p.GetPixels()[0] = 20;
             p.MarkChanged();
         },
         true, 20},
        {"another palette object",
         [](SgPixelData& p, std::vector<SgPalette::Entry>& c) {
             // Changes the caller's vector, which a new SgPalette is then built from; the old
             // palette object stays untouched.
             c[20].red = 99;
             p.SetPalette(new SgPalette(c, false));
         },
         true, 99},
        {"a new revision of the same palette",
         [](SgPixelData& p, std::vector<SgPalette::Entry>&) {
             p.GetPalette()->SetEntry(20, {77, 0, 0, 255});
             p.GetPalette()->MarkChanged();
         },
         true, 77},
        {"static again", [](SgPixelData&, std::vector<SgPalette::Entry>&) {}, false, 77},
    };
    for (const Step& step : steps) {
        step.change(*pixels, colours);
        fake::Log().clear();
        // Every step has to keep the same device texture. Fetching a surface level is how a copy
        // shows up in the log.
        EXPECT_EQ(DeviceTexture(texture.Get()), device) << step.what;
        EXPECT_TRUE(fake::LogLines("CreateTexture").empty()) << step.what;
        EXPECT_EQ(!fake::LogLines("GetSurfaceLevel").empty(), step.copied) << step.what;
        // Byte 2 of a pixel in X8R8G8B8 is red.
        EXPECT_EQ(LevelRows(device, 0, 4, 1)[2], step.red) << step.what;
    }
    // A texture marked static is not looked at again.
    texture->SetStaticFlag(1);
    pixels->GetPixels()[0] = 30;
    pixels->MarkChanged();
    fake::Log().clear();
    DeviceTexture(texture.Get());
    EXPECT_TRUE(fake::LogLines("GetSurfaceLevel").empty());
}

TEST_F(SgDX8TextureDataTest, UnreadableFilesAndOddSizesTakeTheWhiteDefaultWithATraceLine) {
    halvorn::test::TempDir folder;
    // The working directory is the temporary folder, so the relative file names resolve inside it.
    halvorn::test::ScopedWorkingDir cwd(folder.Path());
    halvorn::test::ScopedTraceState trace;
    std::string traced;
    halvorn::test::ScopedDebugOutput sink([&](std::string_view text) { traced.append(text); });
    // Three bytes, too few for the reader to produce an image.
    folder.Write("broken.tga", std::string("\x00\x00\x02", 3));
    MakeRenderer();

    SgPointer<SgSourceTexture> missing = SgSourceTexture::CreateFromFile("missing.tga", {5, 2, 3});
    SgPointer<SgSourceTexture> broken = SgSourceTexture::CreateFromFile("broken.tga", {5, 2, 3});
    SgPointer<SgPixelData> odd = MakeRgba(2, 1, 0);
    odd = SgPixelData::Create(6, 4, SgPixelLayout::RGBA32, 1);
    // Six is not a power of two, so this image is turned down like the unreadable files.
    SgPointer<SgSourceTexture> oddTexture = SgSourceTexture::CreateFromPixelData(odd.Get(), {5, 2, 3});
    for (SgSourceTexture* texture : {missing.Get(), broken.Get(), oddTexture.Get()}) {
        ASSERT_NE(texture, nullptr);
        IDirect3DTexture8* device = DeviceTexture(texture);
        ASSERT_NE(device, nullptr);
        // The source texture itself takes the default's 4 x 4 size.
        EXPECT_EQ(texture->GetWidth(), 4u);
        EXPECT_EQ(device->GetLevelCount(), 1u);
        EXPECT_EQ(device->GetFormat(), D3DFMT_R5G6B5);  // the fake's default format
        // R5G6B5 stores two bytes per pixel, so four pixels make 8 bytes a row, over 4 rows.
        const std::vector<std::uint8_t> bytes = LevelRows(device, 0, 4 * 2, 4);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; }));
    }
    EXPECT_NE(traced.find("cannot read \"missing.tga\""), std::string::npos) << traced;
    EXPECT_NE(traced.find("cannot read \"broken.tga\""), std::string::npos) << traced;
    EXPECT_NE(traced.find("6x4 is not a power of two"), std::string::npos) << traced;
}

TEST_F(SgDX8TextureDataTest, EverySampleImageKindBecomesATexture) {
    halvorn::test::TempDir folder;
    halvorn::test::ScopedWorkingDir cwd(folder.Path());
    MakeRenderer();
    for (const halvorn::samples::ImageSample& sample : halvorn::samples::MakeImageSamples()) {
        folder.Write(sample.fileName, std::string(sample.bytes.begin(), sample.bytes.end()));
        SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromFile(sample.fileName, {5, 0, 3});
        ASSERT_NE(texture.Get(), nullptr) << sample.fileName;
        IDirect3DTexture8* device = DeviceTexture(texture.Get());
        ASSERT_NE(device, nullptr) << sample.fileName;
        const bool square = std::has_single_bit(sample.width) && std::has_single_bit(sample.height);
        // A sample with either side not a power of two takes the 4-wide default, with no pixels to
        // compare.
        if (!square) {
            EXPECT_EQ(texture->GetWidth(), 4u) << sample.fileName;
            continue;
        }
        EXPECT_EQ(texture->GetWidth(), sample.width) << sample.fileName;
        EXPECT_EQ(texture->GetHeight(), sample.height) << sample.fileName;
        using halvorn::samples::SampleLayout;
        if (sample.layout == SampleLayout::DXT1 || sample.layout == SampleLayout::DXT3 ||
            sample.layout == SampleLayout::DXT5) {
            // Block rows are ceil(height / 4). An 8 x 8 DXT1 level has 32 bytes in two block rows,
            // so 16 bytes a row; max(1, ...) keeps the divisor above zero.
            const std::uint32_t rowBytes =
                static_cast<std::uint32_t>(sample.blocks[0].size()) / std::max(1u, (sample.height + 3) / 4);
            EXPECT_EQ(LevelRows(device, 0, rowBytes, (sample.height + 3) / 4), sample.blocks[0]) << sample.fileName;
            continue;
        }
        // Pixel (x, y) of level 0 as the device stores it (blue, green, red, alpha or x).
        const std::vector<std::uint8_t> rows = LevelRows(device, 0, sample.width * 4, sample.height);
        const bool alpha = device->GetFormat() == D3DFMT_A8R8G8B8;
        const auto& picture = sample.levels[0];
        // Checks a grid of roughly three steps a side. Width 16 steps by 5 (x = 0, 5, 10, 15);
        // below three pixels the step is 1.
        for (std::uint32_t y = 0; y < picture.height; y += std::max(1u, picture.height / 3)) {
            for (std::uint32_t x = 0; x < picture.width; x += std::max(1u, picture.width / 3)) {
                const std::uint8_t* want = picture.At(x, y);
                const std::uint8_t* got = &rows[(y * sample.width + x) * 4];
                // The device stores blue, green, red, so got[2] is compared with the sample's red.
                // The sample's own tolerance allows for lossy formats.
                EXPECT_NEAR(got[2], want[0], sample.tolerance) << sample.fileName << " " << x << "," << y;
                EXPECT_NEAR(got[1], want[1], sample.tolerance) << sample.fileName;
                EXPECT_NEAR(got[0], want[2], sample.tolerance) << sample.fileName;
                // Alpha is compared exactly, and only when the device format has alpha.
                if (alpha) {
                    EXPECT_EQ(got[3], want[3]) << sample.fileName;
                }
            }
        }
    }
}

TEST_F(SgDX8TextureDataTest, ManagerAnswersForTexturesWithoutData) {
    MakeRenderer();
    SgDX8TextureManager& manager = *renderer_->GetTextureManager();
    // Both start true, which shows that a null texture writes false into them.
    bool created = true;
    bool mips = true;
    EXPECT_EQ(manager.GetD3DTexture(nullptr, created, mips), nullptr);
    EXPECT_FALSE(created);
    EXPECT_FALSE(mips);
    EXPECT_FALSE(manager.IsTextureReady(nullptr));
    EXPECT_EQ(manager.GetFormatKind(nullptr), SgDX8TextureManager::kNoFormatKind);
    // A rendered texture whose renderer data went away has no device texture and no format.
    SgPointer<SgRenderedTexture> rendered = SgRenderedTexture::Create(64, 64, renderer_.Get(), {});
    ASSERT_NE(rendered.Get(), nullptr);
    // The texture still exists after its renderer data is purged, and the manager has nothing for
    // it.
    renderer_->PurgeTextureRendererData(rendered.Get());
    EXPECT_EQ(manager.GetD3DTexture(rendered.Get(), created, mips), nullptr);
    EXPECT_FALSE(manager.IsTextureReady(rendered.Get()));
    EXPECT_EQ(manager.GetFormatKind(rendered.Get()), SgDX8TextureManager::kNoFormatKind);
}

TEST_F(SgDX8TextureDataTest, DeviceFailuresLeaveTracedDataWithoutTextureOrNoData) {
    MakeRenderer();
    // A source texture whose device texture cannot be made keeps its data and gets the texture at
    // the next bind.
    fake::Script().failOnce = {"CreateTexture"};
    SgPointer<SgPixelData> pixels = MakeRgba(8, 1, 1);
    SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromPixelData(pixels.Get(), {5, 0, 3});
    ASSERT_NE(texture.Get(), nullptr);
    // The failure is recorded as the last diagnostic line, with the D3D error name at the end.
    EXPECT_EQ(SgDX8LastDiagnostic(),
              "SgDX8SourceTextureData::CreateSurf> Failed CreateImageSurface - "
              "D3DERR_OUTOFVIDEOMEMORY");
    bool created = false;
    bool mips = false;
    // The next bind tries again and makes the device texture.
    EXPECT_NE(renderer_->GetTextureManager()->GetD3DTexture(texture.Get(), created, mips), nullptr);
    EXPECT_TRUE(created);

    // A rendered texture whose target cannot be made gets no data at all.
    fake::Script().failOnce = {"CreateTexture"};
    SgPointer<SgRenderedTexture> rendered = SgRenderedTexture::Create(64, 64, renderer_.Get(), {});
    // For a rendered texture the failure is fatal: Create returns null, and the renderer keeps no
    // record of it.
    EXPECT_EQ(rendered.Get(), nullptr);
    EXPECT_EQ(SgDX8LastDiagnostic(),
              "SgDX8RenderedTextureData::CreateSurf> Failed CreateImageSurface - "
              "D3DERR_OUTOFVIDEOMEMORY");
    EXPECT_EQ(renderer_->GetRenderedTextureCount(), 0u);

    // A blit source whose image surface cannot be made keeps data without a surface and copies
    // nothing.
    fake::Script().failOnce = {"CreateImageSurface"};
    SgPointer<SgBltSource> source(new SgBltSource);
    source->SetPixelData(pixels.Get());
    fake::Log().clear();
    // The surface is attempted when the blit first needs the source's data; without it nothing is
    // copied.
    renderer_->BlitToBackBuffer(source.Get(), nullptr, 0, 0);
    EXPECT_TRUE(fake::LogLines("CopyRects").empty());
    // An rfind at position 0 is a starts-with test, so any error name may follow.
    EXPECT_EQ(SgDX8LastDiagnostic().rfind("SgDX8BltSourceData::CreateSurf> Failed CreateImageSurface - ", 0), 0u);
    // Neither a file nor pixels: no data.
    SgPointer<SgBltSource> empty(new SgBltSource);
    // A blit source with neither a file nor pixels gets no renderer data attached.
    EXPECT_FALSE(renderer_->PrepareBltSource(empty.Get()));
    EXPECT_EQ(empty->GetRendererData(), nullptr);
}

// --- Rendered textures

TEST_F(SgDX8TextureDataTest, RenderedTextureGetsATargetAndDepthAndSurvivesAReset) {
    MakeRenderer();
    SgPointer<SgRenderedTexture> texture = SgRenderedTexture::Create(512, 512, renderer_.Get(), {5, 0, 3});
    ASSERT_NE(texture.Get(), nullptr);
    // The arguments are one level, usage 1 (render target), format 22 (X8R8G8B8) and pool 0
    // (default). Alpha preference 3 with the fake's default target formats gives X8R8G8B8.
    EXPECT_EQ(fake::LogLines("CreateTexture"), (std::vector<std::string>{"CreateTexture(512, 512, 1, 1, 22, 0)"}));
    const std::vector<std::string> depth = fake::LogLines("CreateDepthStencilSurface");
    ASSERT_EQ(depth.size(), 1u);
    // The depth surface has the texture's size; the rest of the arguments are not checked.
    EXPECT_EQ(depth[0].rfind("CreateDepthStencilSurface(512, 512, ", 0), 0u) << depth[0];
    // Asking again makes nothing new.
    fake::Log().clear();
    EXPECT_TRUE(renderer_->CreateRenderedTextureData(texture.Get()));
    // A second request for existing data creates no device object.
    EXPECT_TRUE(fake::LogLines("Create").empty());
    EXPECT_EQ(renderer_->GetRenderedTextureCount(), 1u);

    EXPECT_TRUE(renderer_->SetRenderTarget(texture.Get()));
    // Making the texture the target also switches the renderer's size to it.
    EXPECT_EQ(renderer_->GetWidth(), 512u);
    IDirect3DBaseTexture8* before = DeviceTexture(texture.Get());
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetPool(), D3DPOOL_DEFAULT);

    // The reset lets the target go and makes it again (the fake refuses a reset while any
    // default-pool resource of the caller lives).
    fake::Log().clear();
    // Reset succeeds only because the target and depth surfaces are released first; afterwards
    // each is created once more with the same arguments.
    ASSERT_TRUE(renderer_->ResetDevice());
    EXPECT_EQ(fake::LogLines("Reset").size(), 1u);
    EXPECT_EQ(fake::LogLines("CreateTexture"), (std::vector<std::string>{"CreateTexture(512, 512, 1, 1, 22, 0)"}));
    EXPECT_EQ(fake::LogLines("CreateDepthStencilSurface").size(), 1u);
    EXPECT_EQ(renderer_->GetWidth(), 800u);  // the back buffer is the target after a reset
    EXPECT_TRUE(renderer_->GetTextureManager()->IsTextureReady(texture.Get()));
    EXPECT_TRUE(renderer_->SetRenderTarget(texture.Get()));
    EXPECT_EQ(renderer_->GetWidth(), 512u);
    EXPECT_TRUE(renderer_->SetRenderTarget(nullptr));
}

TEST_F(SgDX8TextureDataTest, RenderedTextureAlphaAndMissingFormats) {
    struct Case {
        std::vector<D3DFORMAT> targets;
        std::uint32_t alpha;
        const char* created;  // null: no data
    };
    const Case cases[] = {
        {{D3DFMT_X8R8G8B8}, 2, "CreateTexture(64, 32, 1, 1, 22, 0)"},  // alpha wanted, only 32-bit RGB
        {{D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}, 1, "CreateTexture(64, 32, 1, 1, 21, 0)"},
        {{D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}, 0, "CreateTexture(64, 32, 1, 1, 21, 0)"},
        {{}, 0, nullptr},
    };
    for (const Case& c : cases) {
        fake::ResetFake();
        // Set before MakeRenderer, since the format table is built when the renderer is created.
        fake::Script().adapters[0].renderTargetFormats = c.targets;
        MakeRenderer();
        SgPointer<SgRenderedTexture> texture = SgRenderedTexture::Create(64, 32, renderer_.Get(), {5, 0, c.alpha});
        if (c.created == nullptr) {
            EXPECT_EQ(texture.Get(), nullptr);
            EXPECT_EQ(renderer_->GetRenderedTextureCount(), 0u);
        } else {
            EXPECT_NE(texture.Get(), nullptr);
            EXPECT_EQ(fake::LogLines("CreateTexture"), (std::vector<std::string>{c.created}));
        }
        // The texture goes before the renderer it was made with.
        texture = nullptr;
        renderer_ = nullptr;
    }
}

TEST_F(SgDX8TextureDataTest, DestroyingTheCurrentTargetLeavesTheBackBufferCurrent) {
    MakeRenderer();
    // Once between frames and once inside one, both cases destroying the target that is current.
    for (const bool inFrame : {false, true}) {
        SgPointer<SgRenderedTexture> texture = SgRenderedTexture::Create(128, 128, renderer_.Get(), {});
        ASSERT_NE(texture.Get(), nullptr);
        ASSERT_TRUE(renderer_->SetRenderTarget(texture.Get()));
        if (inFrame) {
            renderer_->BeginFrame(nullptr);
        }
        fake::Log().clear();
        // Dropping the last reference destroys the texture and its data while they are still the
        // render target.
        texture = nullptr;  // the texture and its data go
        EXPECT_EQ(renderer_->GetCurrentTarget(), &renderer_->GetBackBuffer()) << inFrame;
        EXPECT_EQ(renderer_->GetWidth(), 800u);
        // The fake logs objects as "#" plus their tag; the single SetRenderTarget call has to name
        // the back buffer first.
        const std::string back = "SetRenderTarget(#" + std::to_string(renderer_->GetBackBuffer().color->GetTag());
        const std::vector<std::string> set = fake::LogLines("SetRenderTarget");
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].rfind(back, 0), 0u) << set[0];
        EXPECT_EQ(renderer_->GetRenderedTextureCount(), 0u);
        if (inFrame) {
            renderer_->EndFrame();
        }
    }
    // Resets work afterwards: nothing of the gone targets is held.
    EXPECT_TRUE(renderer_->ResetDevice());
}

// --- Materials

TEST_F(SgDX8TextureDataTest, MaterialsAreSentOncePerRunAndAgainAfterAChange) {
    MakeRenderer();
    SgDX8RenderState& state = *renderer_->GetRenderStateCache();
    SgPointer<SgMaterialProperty> shared(new SgMaterialProperty);
    SgPointer<SgMaterialProperty> other(new SgMaterialProperty);
    SgPointer<SgPropertyBundle> a(new SgPropertyBundle);
    SgPointer<SgPropertyBundle> b(new SgPropertyBundle);
    SgPointer<SgPropertyBundle> c(new SgPropertyBundle);
    SgPointer<SgPropertyBundle> none(new SgPropertyBundle);
    a->SetProperty(SgMaterialProperty::kType, shared.Get());
    b->SetProperty(SgMaterialProperty::kType, shared.Get());
    c->SetProperty(SgMaterialProperty::kType, other.Get());
    none->SetProperty(SgMaterialProperty::kType, nullptr);

    struct Step {
        const char* what;
        SgPropertyBundle* bundle;
        bool changeShared;
        bool reset;
        std::size_t sent;
    };
    const Step steps[] = {
        {"first object", a.Get(), false, false, 1},
        {"second object, same material", b.Get(), false, false, 0},
        {"another material", c.Get(), false, false, 1},
        {"back to the shared one", a.Get(), false, false, 1},
        {"shared material changed", b.Get(), true, false, 1},
        {"unchanged again", a.Get(), false, false, 0},
        {"after a reset, without a material", none.Get(), false, true, 1},
    };
    // Primes the cache so both materials have records and other's is the last one sent. The first
    // step's a then has to be sent again.
    state.ApplyProperties(a.Get());
    state.ApplyProperties(c.Get());
    for (const Step& step : steps) {
        if (step.changeShared) {
            shared->SetDiffuseColor(SgRGB{1.0f, 0.0f, 0.0f});
            // The change counts once it is marked and committed; the next bundle holding this
            // material sends it again, even though the object is the same.
            shared->SetChanged(true);
            shared->CommitChange();
        }
        if (step.reset) {
            // RestoreDefaults forgets what was sent last, so even a bundle with no material causes
            // one SetMaterial.
            state.RestoreDefaults();
        }
        fake::Log().clear();
        state.ApplyProperties(step.bundle);
        EXPECT_EQ(fake::LogLines("SetMaterial").size(), step.sent) << step.what;
    }
    // A material that goes away takes its record with it.
    const std::size_t records = state.GetMaterialManager().GetRecordCount();
    state.ApplyProperties(c.Get());
    c = nullptr;
    other = nullptr;
    EXPECT_EQ(state.GetMaterialManager().GetRecordCount(), records);
}

// --- Capture and blit

// Fills the fake's back buffer: pixel (x, y) is 0xFF000000 | x << 12 | y.
void PaintBackBuffer(IDirect3DSurface8* back) {
    for (std::uint32_t y = 0; y < back->GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < back->GetWidth(); ++x) {
            // Pixel (x, y) holds 0xFF000000 | x << 12 | y. For (790, 9) that is 0xFF316009, and as
            // y stays below 4096 the two fields never overlap.
            const std::uint32_t value = 0xFF000000u | x << 12 | y;
            // Writes through the pitch, so the padding after each row is left alone.
            std::memcpy(back->Bits() + y * back->GetPitch() + x * 4, &value, 4);
        }
    }
}
std::uint32_t PixelOf(const SgPixelData& pixels, std::uint32_t x, std::uint32_t y) {
    std::uint32_t value = 0;
    // A screenshot's rows are packed at width * 4 bytes; the value is read in host byte order, as
    // PaintBackBuffer wrote it.
    std::memcpy(&value, pixels.GetPixels().data() + (y * pixels.GetWidth() + x) * 4, 4);
    return value;
}

TEST_F(SgDX8TextureDataTest, CaptureCopiesTheRectangleCutAtTheEdges) {
    MakeRenderer();
    PaintBackBuffer(renderer_->GetBackBuffer().color);
    using PixelRect = SgDX8Renderer::PixelRect;
    struct Case {
        bool whole;
        PixelRect rect;
        std::uint32_t width, height, left, top;  // width 0: none
    };
    const Case cases[] = {
        {true, {}, 800, 600, 0, 0},
        {false, {790, 900, 0, 9}, 10, 10, 790, 0},  // cut at the right edge
        {false, {10, 19, 590, 1000}, 10, 10, 10, 590},
        {false, {100, 100, 200, 200}, 1, 1, 100, 200},
        {false, {800, 900, 0, 9}, 0, 0, 0, 0},  // starts at the edge: none
        {false, {0, 9, 600, 700}, 0, 0, 0, 0},
        {false, {5, 0xFFFFFFFFu, 5, 0xFFFFFFFFu}, 795, 595, 5, 5},  // no wrap past the top of the range
    };
    for (const Case& c : cases) {
        SgPixelData* shot = renderer_->TakeScreenShot(c.whole ? nullptr : &c.rect);
        if (c.width == 0) {
            EXPECT_EQ(shot, nullptr) << c.rect.left << "," << c.rect.top;
            continue;
        }
        ASSERT_NE(shot, nullptr) << c.rect.left << "," << c.rect.top;
        // held takes a reference and DecRefCount drops the one the shot came with, so releasing
        // held at the end of each case frees the shot.
        SgPointer<SgPixelData> held(shot);
        shot->DecRefCount();
        EXPECT_EQ(shot->GetWidth(), c.width);
        EXPECT_EQ(shot->GetHeight(), c.height);
        EXPECT_EQ(shot->GetLevelCount(), 1u);
        // The first and last pixels of the shot must match the paint formula at their place in the
        // back buffer.
        EXPECT_EQ(PixelOf(*shot, 0, 0), 0xFF000000u | c.left << 12 | c.top);
        EXPECT_EQ(PixelOf(*shot, c.width - 1, c.height - 1),
                  0xFF000000u | (c.left + c.width - 1) << 12 | (c.top + c.height - 1));
    }
}

TEST_F(SgDX8TextureDataTest, BlitCopiesTheSourceCutAtTheRightAndBottomAndNothingWhenEmpty) {
    MakeRenderer();
    SgPointer<SgPixelData> picture = SgPixelData::Create(64, 64, SgPixelLayout::RGBA32, 1);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint8_t* p = picture->GetPixelAddress(x, y);
            // Red is the source x, green the source y and blue 7, so each copied pixel shows where
            // it came from.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    }
    SgPointer<SgBltSource> source(new SgBltSource);
    source->SetPixelData(picture.Get());
    IDirect3DSurface8* back = renderer_->GetBackBuffer().color;
    using PixelRect = SgDX8Renderer::PixelRect;
    struct Case {
        const PixelRect* rect;
        std::uint32_t x, y;
        const char* copy;  // null: no copy
        std::uint32_t columns, rows;
    };
    const PixelRect big{0, 100, 0, 100};
    const PixelRect inverted{40, 20, 0, 10};
    const PixelRect inner{8, 24, 4, 12};
    // Here right and bottom bound the copy: inner's {8, 24, 4, 12} copies 16 columns and 8 rows,
    // and an inverted rectangle copies nothing. At x = 780 only 20 of the 64 columns fit.
    const Case cases[] = {
        {nullptr, 780, 10, "CopyRects", 20, 64},  // the left 20 columns
        {&big, 0, 0, "CopyRects", 64, 64},        // cut to the source
        {&inner, 100, 590, "CopyRects", 16, 8},   // cut at the bottom: 10 rows would pass it
        {nullptr, 800, 0, nullptr, 0, 0},         // starts past the right edge
        {nullptr, 0, 600, nullptr, 0, 0},        {&inverted, 0, 0, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        // The back buffer is zeroed before every case so the column right of the copy can be
        // checked for zero.
        std::memset(back->Bits(), 0, back->GetPitch() * back->GetHeight());
        fake::Log().clear();
        renderer_->BlitToBackBuffer(source.Get(), c.rect, c.x, c.y);
        const std::vector<std::string> copies = fake::LogLines("CopyRects");
        EXPECT_EQ(copies.size(), c.copy != nullptr ? 1u : 0u) << c.x << "," << c.y;
        if (c.copy == nullptr) {
            continue;
        }
        const std::uint32_t left = c.rect != nullptr ? c.rect->left : 0;
        const std::uint32_t top = c.rect != nullptr ? c.rect->top : 0;
        const auto at = [&](std::uint32_t x, std::uint32_t y) {
            std::uint32_t value = 0;
            std::memcpy(&value, back->Bits() + y * back->GetPitch() + x * 4, 4);
            return value;
        };
        // X8R8G8B8: red = source x, green = source y, blue 7.
        const auto expected = [](std::uint32_t sx, std::uint32_t sy) { return 0xFF000000u | sx << 16 | sy << 8 | 7; };
        // The top byte is masked off, since X8R8G8B8 leaves it undefined.
        EXPECT_EQ(at(c.x, c.y) & 0xFFFFFF, expected(left, top) & 0xFFFFFF);
        const std::uint32_t lastX = c.x + c.columns - 1;
        const std::uint32_t lastY = c.y + c.rows - 1;
        EXPECT_EQ(at(lastX, lastY) & 0xFFFFFF, expected(left + c.columns - 1, top + c.rows - 1) & 0xFFFFFF);
        // Skipped when the copy reaches the last column; in the first case it ends at 799.
        if (lastX + 1 < 800) {
            EXPECT_EQ(at(lastX + 1, c.y), 0u) << "copied past the rectangle";
        }
    }
    // Blit sources hold their renderer data until the renderer goes.
    EXPECT_NE(source->GetRendererData(), nullptr);
    // The source's renderer data lasts across blits and is taken away when the renderer is
    // destroyed.
    renderer_ = nullptr;
    EXPECT_EQ(source->GetRendererData(), nullptr);
}

}  // namespace

}  // namespace sg_dx8_texture_data_test
