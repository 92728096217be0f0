// The parts of the device layer every backend shares: the defaults table, memory resources with
// their locks and references, the loader, and the recording fake itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/memory/TGMemory.h"
#include "platform/PngFile.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Defaults.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "tests/support/TempDir.h"

namespace d3_d8_layer_test {

namespace {

using namespace platform::d3d8;
namespace fake = platform::d3d8::fake;

// Each listed state must match the shared defaults table; states 0, 255 and 256 are absent from
// the list and expected to be zero, so 256 is either outside the table or reads as zero.
TEST(D3D8Layer, DefaultStatesAreThoseADeviceStartsWith) {
    const std::pair<std::uint32_t, std::uint32_t> states[] = {
        {D3DRS_ZENABLE, 1},
        {D3DRS_FILLMODE, 3},
        {D3DRS_SHADEMODE, 2},
        {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_SRCBLEND, 2},
        {D3DRS_DESTBLEND, 1},
        {D3DRS_CULLMODE, 3},
        {D3DRS_ZFUNC, 4},
        {D3DRS_ALPHAFUNC, 8},
        {D3DRS_ALPHABLENDENABLE, 0},
        {D3DRS_FOGENABLE, 0},
        {D3DRS_FOGEND, std::bit_cast<std::uint32_t>(1.0f)},
        {D3DRS_STENCILFUNC, 8},
        {D3DRS_STENCILMASK, ~0u},
        {D3DRS_TEXTUREFACTOR, ~0u},
        {D3DRS_LIGHTING, 1},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, 1},
        {D3DRS_LOCALVIEWER, 1},
        {D3DRS_DIFFUSEMATERIALSOURCE, 1},
        {D3DRS_AMBIENTMATERIALSOURCE, 0},
        {D3DRS_VERTEXBLEND, 0},
        {D3DRS_MULTISAMPLEANTIALIAS, 1},
        {0, 0},
        {255, 0},
        {256, 0},
    };
    for (const auto& [state, value] : states) {
        EXPECT_EQ(DefaultRenderState(state), value) << "render state " << state;
        // The raw table has at least 256 entries and agrees with the lookup function; for 256 the
        // masked index is 0, so entry 0 is compared with DefaultRenderState(0).
        EXPECT_EQ(DefaultRenderStates()[state & 0xFF], DefaultRenderState(state & 0xFF));
    }
    // Stage 0 modulates colour and selects the first alpha argument, while every later stage
    // starts disabled.
    EXPECT_EQ(DefaultTextureStageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
    EXPECT_EQ(DefaultTextureStageState(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
    EXPECT_EQ(DefaultTextureStageState(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
    EXPECT_EQ(DefaultTextureStageState(7, D3DTSS_ALPHAOP), D3DTOP_DISABLE);
    EXPECT_EQ(DefaultTextureStageState(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(DefaultTextureStageState(0, D3DTSS_COLORARG2), D3DTA_CURRENT);
    // Each stage's coordinate index defaults to its own stage number, so stage 5 reads set 5.
    EXPECT_EQ(DefaultTextureStageState(5, D3DTSS_TEXCOORDINDEX), 5u);
    EXPECT_EQ(DefaultTextureStageState(2, D3DTSS_ADDRESSU), D3DTADDRESS_WRAP);
    EXPECT_EQ(DefaultTextureStageState(2, D3DTSS_MINFILTER), D3DTEXF_POINT);
    EXPECT_EQ(DefaultTextureStageState(2, D3DTSS_MIPFILTER), D3DTEXF_NONE);
    // Stage 8 is past the last stage, and its lookup answers zero rather than a default.
    EXPECT_EQ(DefaultTextureStageState(8, D3DTSS_COLOROP), 0u);
}

TEST(D3D8Layer, SizesOfVerticesAndSurfaces) {
    EXPECT_EQ(FvfStride(0x252), 44u);  // position, normal, colour, two coordinate sets
    // Both strides are whole bytes, counted from the flags alone.
    EXPECT_EQ(FvfStride(0x142), 24u);
    // Three position floats, two blend weights and three normal floats make 8 floats, which is 32
    // bytes.
    EXPECT_EQ(FvfStride(D3DFVF_XYZB2 | D3DFVF_NORMAL), 32u);
    // A8R8G8B8 takes 4 bytes per pixel, so 5 pixels give 20; R5G6B5 takes 2 bytes, so 3 pixels
    // give 6.
    EXPECT_EQ(FormatPitch(D3DFMT_A8R8G8B8, 5), 20u);
    EXPECT_EQ(FormatPitch(D3DFMT_R5G6B5, 3), 6u);
    // Compressed pitches count 4-pixel blocks, rounded up: 8 pixels make 2 DXT1 blocks of 8 bytes,
    // and 1 pixel still needs a whole 16-byte DXT5 block.
    EXPECT_EQ(FormatPitch(D3DFMT_DXT1, 8), 16u);
    EXPECT_EQ(FormatPitch(D3DFMT_DXT5, 1), 16u);
    // Compressed rows are block rows: 5 pixel rows round up to 2.
    EXPECT_EQ(FormatRowCount(D3DFMT_DXT3, 5), 2u);
    // An unknown format has no pitch and yields 0 rather than failing.
    EXPECT_EQ(FormatPitch(D3DFMT_UNKNOWN, 5), 0u);
}

TEST(D3D8Layer, TextureLevelsShareTheirTexturesReferences) {
    // A level count of 0 asks for the full chain: 5x3, then 2x1, then 1x1, which is three levels.
    auto* texture = new IDirect3DTexture8(5, 3, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 1u);
    IDirect3DSurface8* level = nullptr;
    // Level indices run from 0 to count minus one, so index 3 is refused.
    EXPECT_EQ(texture->GetSurfaceLevel(3, &level), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
    // Handing out a level adds a reference to the texture itself, not only to the surface.
    EXPECT_EQ(texture->RefCount(), 2u);
    // The level outlives the caller's texture reference: the texture stays until both are gone.
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(level->GetContainer(), texture);
    // The last release through the level frees the texture, so it returns 0.
    EXPECT_EQ(level->Release(), 0u);
}

TEST(D3D8Layer, LocksAreCheckedAndChangesCounted) {
    // The revision counter starts wherever creation leaves it; only its changes are checked.
    auto* texture = new IDirect3DTexture8(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    const std::uint32_t start = texture->GetRevision();
    D3DLOCKED_RECT locked;
    const RECT outside{2, 2, 5, 3};
    // The rectangle's right edge, 5, lies beyond the width of 4, so the lock is refused.
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    const RECT inside{1, 2, 3, 4};
    ASSERT_EQ(texture->LockRect(0, &locked, &inside, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    // The pointer is moved to the rectangle's corner: top 2 times a pitch of 16, plus left 1 times
    // 4 bytes, gives 36.
    EXPECT_EQ(static_cast<std::uint8_t*>(locked.pBits) - texture->Level(0)->Bits(), 2 * 16 + 4);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // Unlocking a writable lock raises the revision by exactly one.
    EXPECT_EQ(texture->GetRevision(), start + 1);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // A read-only lock leaves the revision as it was.
    EXPECT_EQ(texture->GetRevision(), start + 1);
    // Unlocking a level that is not locked is refused.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    texture->Release();

    auto* buffer = new IDirect3DVertexBuffer8(64, 0, 0x142, D3DPOOL_MANAGED);
    std::uint8_t* data = nullptr;
    // 60 plus 8 runs past the 64 bytes, so the lock is refused.
    EXPECT_EQ(buffer->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    // 0xFFFFFFF0 plus 0x20 wraps to 0x10 in 32 bits; the range check must still refuse it.
    EXPECT_EQ(buffer->Lock(0xFFFFFFF0u, 0x20, &data, 0), D3DERR_INVALIDCALL);
    // An offset and size of zero lock the whole buffer from its start.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(data, buffer->Data());
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
    // The description reports the vertex-data format and echoes the size and flags given at
    // creation.
    EXPECT_EQ(desc.Format, D3DFMT_VERTEXDATA);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(desc.FVF, 0x142u);
    buffer->Release();
}

// A surface's memory copy costs nothing until it is first used (a device's back and depth buffers
// seldom are): creating one takes no pixel memory, and the first lock finds every byte zero.
TEST(D3D8Layer, ASurfaceTakesItsPixelMemoryOnFirstUseAndStartsAtZero) {
    // 1024 x 768 x 4 bytes is 3,145,728, the pixel memory a full copy needs.
    constexpr std::uint32_t kBytes = 1024 * 768 * 4;
    const std::uint32_t before = TGGetAllocationStats().bytesInUse;
    auto* surface = new IDirect3DSurface8(1024, 768, D3DFMT_X8R8G8B8, 0, D3DPOOL_SYSTEMMEM);
    // Creation may take at most a sixteenth of the pixel bytes, so the pixels themselves cannot
    // have been allocated yet.
    EXPECT_LT(TGGetAllocationStats().bytesInUse - before, kBytes / 16);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, kBytes);
    D3DLOCKED_RECT locked;
    const RECT corner{1000, 700, 1024, 768};
    ASSERT_EQ(surface->LockRect(&locked, &corner, 0), D3D_OK);
    // The first lock, even of a small corner, allocates the whole surface.
    EXPECT_GE(TGGetAllocationStats().bytesInUse - before, kBytes);
    // Row pitch is 1024 x 4 = 4096, so the corner starts 700 rows and 1000 four-byte pixels in.
    EXPECT_EQ(static_cast<std::uint8_t*>(locked.pBits) - surface->Bits(), 700 * 4096 + 1000 * 4);
    const auto* bytes = surface->Bits();
    EXPECT_TRUE(std::all_of(bytes, bytes + kBytes, [](std::uint8_t b) { return b == 0; }));
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    surface->Release();
    // Releasing the last reference returns every byte taken, including the lazily allocated
    // pixels.
    EXPECT_EQ(TGGetAllocationStats().bytesInUse, before);
}

TEST(D3D8Layer, TheLoaderKnowsOneLibraryAndOneEntry) {
    Library* library = LoadLibraryA("d3d8.dll");
    ASSERT_NE(library, nullptr);
    // Only Direct3DCreate8 is exported; any other name yields null.
    EXPECT_EQ(GetProcAddress(library, "Direct3DCreate9"), nullptr);
    // Here the entry handed out is the OpenGL backend's create function.
    EXPECT_EQ(GetProcAddress(library, "Direct3DCreate8"), OpenGLBackend().create);
    EXPECT_TRUE(FreeLibrary(library));
    // Other library names are not known and fail to load.
    EXPECT_EQ(LoadLibraryA("D3D9.DLL"), nullptr);
    // Freeing a null library fails rather than succeeding.
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(D3D8Layer, TheFakeLogsCallsAndRefusesAResetWhileDefaultPoolResourcesLive) {
    // Clears the log, counts and script left by earlier tests before a backend is chosen.
    fake::ResetFake();
    // Selecting the fake first makes the loader's entry create fake objects.
    SelectBackend(&fake::FakeBackend());
    Library* library = LoadLibraryA("D3D8.DLL");
    IDirect3D8* d3d = GetProcAddress(library, "Direct3DCreate8")(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x40, &pp, &device), D3D_OK);
    IDirect3DTexture8* target = nullptr;
    // A default-pool render target is the resource that later blocks Reset.
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    // The scripted failure applies to the next CreateIndexBuffer only, so the retry below
    // succeeds.
    fake::Script().failOnce = {"CreateIndexBuffer"};
    IDirect3DIndexBuffer8* indices = nullptr;
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    // Unlocking a buffer that was never locked is refused, yet the call is still logged.
    EXPECT_EQ(indices->Unlock(), D3DERR_INVALIDCALL);

    // Reset refuses while the default-pool target is alive.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    target->Release();
    std::uint32_t zfunc = 0;
    // With the target released, Reset succeeds and puts render states back to their defaults.
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    device->GetRenderState(D3DRS_ZFUNC, &zfunc);
    EXPECT_EQ(zfunc, static_cast<std::uint32_t>(D3DCMP_LESSEQUAL));  // back to the default

    // Failed calls are logged just like successful ones, with their arguments written as plain
    // numbers.
    const std::vector<std::string> expected = {"CreateTexture(64, 64, 1, 1, 21, 0)",
                                               "CreateIndexBuffer(12, 0, 101, 1)",
                                               "CreateIndexBuffer(12, 0, 101, 1)",
                                               "SetRenderState(23, 8)",
                                               "Unlock(#4)",
                                               "Reset(0, 0)",
                                               "Reset(0, 0)"};
    // Only the last seven entries are compared, so the calls that set up the device may log
    // anything.
    const std::vector<std::string> log(fake::Log().end() - 7, fake::Log().end());
    EXPECT_EQ(log, expected);
    indices->Release();
    device->Release();
    d3d->Release();
    FreeLibrary(library);
    SelectBackend(nullptr);
    // Every object the fake made has been released by now.
    EXPECT_EQ(fake::LiveObjectCount(), 0);
}

// Benchmarks time frames with the text log off: the counts must see the same calls either way.
TEST(D3D8Layer, TheFakeCountsTheSameCallsWithItsTextLogOff) {
    fake::ResetFake();
    SelectBackend(&fake::FakeBackend());
    Library* library = LoadLibraryA("D3D8.DLL");
    IDirect3D8* d3d = GetProcAddress(library, "Direct3DCreate8")(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = 1;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x40, &pp, &device), D3D_OK);
    // One frame makes six calls, two draws, and 2 + 3 = 5 primitives.
    const auto frame = [&] {
        D3DMATRIX world{};
        device->BeginScene();
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 0, 3);
        device->EndScene();
    };
    const fake::CallCounts before = fake::Counts();
    const std::size_t lines = fake::Log().size();
    frame();
    const fake::CallCounts logged = fake::Counts();
    // With the text log on, each counted call adds exactly one log line.
    EXPECT_EQ(logged.calls - before.calls, fake::Log().size() - lines);
    EXPECT_EQ(logged.draws - before.draws, 2u);
    EXPECT_EQ(logged.primitives - before.primitives, 5u);

    fake::SetTextLog(false);
    frame();
    const fake::CallCounts counted = fake::Counts();
    // Six lines come from the first frame; the second frame adds none.
    EXPECT_EQ(fake::Log().size(), lines + 6);  // nothing more as text
    // The second frame counts as many calls as the first.
    EXPECT_EQ(counted.calls - logged.calls, logged.calls - before.calls);
    EXPECT_EQ(counted.draws - logged.draws, 2u);
    EXPECT_EQ(counted.primitives - logged.primitives, 5u);
    std::uint32_t zfunc = 0;
    device->GetRenderState(D3DRS_ZFUNC, &zfunc);
    EXPECT_EQ(zfunc, static_cast<std::uint32_t>(D3DCMP_ALWAYS));  // the device still does its work

    // The device made before the reset keeps working, and its calls are logged again.
    fake::ResetFake();  // the text log back on, the counts at zero
    EXPECT_EQ(fake::Counts().calls, 0u);
    device->EndScene();
    EXPECT_EQ(fake::Log().back(), "EndScene()");
    device->Release();
    d3d->Release();
    FreeLibrary(library);
    SelectBackend(nullptr);
}

TEST(PngFile, WritesAReadableFileAndRefusesBadInput) {
    const halvorn::test::TempDir folder;
    const std::filesystem::path path = folder.Path() / "png_test.png";
    // Each pixel is four bytes, B, G, R, A.
    const std::uint8_t bgra[] = {0, 0, 255, 255, 0, 255, 0, 128};  // red, half-transparent green
    // The last argument is 8, the bytes of the two-pixel row.
    ASSERT_TRUE(platform::WritePngFile(path.c_str(), 2, 1, platform::PngPixels::kBGRA8, bgra, 8));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 33 bytes is the 8-byte signature plus the header chunk: 4 bytes of length, 4 of type, 13 of
    // data and 4 of checksum.
    ASSERT_GE(bytes.size(), 33u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8),
              (std::vector<unsigned char>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    // IHDR: width 2, height 1, depth 8, colour type 6 (RGBA).
    EXPECT_EQ(bytes[19], 2);
    // Width and height are four-byte big-endian fields starting at bytes 16 and 20, so their low
    // bytes sit at 19 and 23.
    EXPECT_EQ(bytes[23], 1);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 6);
    std::filesystem::remove(path);

    // A zero width is refused.
    EXPECT_FALSE(platform::WritePngFile(path.c_str(), 0, 1, platform::PngPixels::kRGB8, bgra, 8));
    // 7 bytes fall short of the 8 that two four-byte pixels need.
    EXPECT_FALSE(platform::WritePngFile(path.c_str(), 2, 1, platform::PngPixels::kRGBA8, bgra, 7));
    EXPECT_FALSE(platform::WritePngFile("/nonexistent-folder/x.png", 2, 1, platform::PngPixels::kRGBA8, bgra, 8));
    // None of the refused writes leaves a file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

}  // namespace d3_d8_layer_test
