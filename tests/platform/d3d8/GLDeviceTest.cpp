// The OpenGL backend drawing real pixels on the offscreen driver: a vertex-coloured triangle, a
// textured, lit and fogged cube and an alpha-blended screen quad, read back at sample points whose
// values are worked out by hand, and written as PNG files for a person to look at.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"

namespace gl_device_test {

namespace {

using namespace platform::d3d8;

using halvorn::test::kSanitized;

constexpr std::uint32_t kSize = 64;
constexpr std::uint32_t kClear = 0xFF202020;

using halvorn::test::Rgb;

struct ColorVertex {
    float x, y, z;
    std::uint32_t color;
};

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

D3DMATRIX Identity() { return D3DMATRIX{}; }

// Left-handed perspective with a 90 degree field of view: x and y at unit slope.
D3DMATRIX Perspective(float nearZ, float farZ) {
    D3DMATRIX m;
    m.m[2][2] = farZ / (farZ - nearZ);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -nearZ * farZ / (farZ - nearZ);
    m.m[3][3] = 0.0f;
    return m;
}

std::uint32_t FloatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

class GLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) {
            GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
        }
        window_ = platform::CreateWindow("Halvorn", kSize, kSize, true);
        ASSERT_NE(window_, nullptr);
        d3d_ = OpenGLBackend().create(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window_.get();
        pp.Windowed = 1;
        pp.EnableAutoDepthStencil = 1;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(
            d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_.get(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
            D3D_OK);
        ASSERT_EQ(device_->GetRenderTarget(&backBuffer_), D3D_OK);
    }
    void TearDown() override {
        if (backBuffer_ != nullptr)
            backBuffer_->Release();
        if (device_ != nullptr)
            device_->Release();
        if (d3d_ != nullptr)
            d3d_->Release();
    }

    // Reads the back buffer and writes it to <build>/screenshots/<name>.png.
    void ReadBack(const char* name) {
        ASSERT_TRUE(picture_.Read(backBuffer_, kSize, kSize));
        EXPECT_TRUE(picture_.SavePng(name));
    }
    void ExpectPixel(std::uint32_t x, std::uint32_t y, Rgb want, int tolerance = 2) const {
        EXPECT_TRUE(picture_.IsNear(x, y, want, tolerance));
    }

    template <class Vertex>
    IDirect3DVertexBuffer8* Buffer(const std::vector<Vertex>& vertices, std::uint32_t fvf) {
        IDirect3DVertexBuffer8* vb = nullptr;
        EXPECT_EQ(device_->CreateVertexBuffer(static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex)),
                                              D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb),
                  D3D_OK);
        std::uint8_t* data = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        vb->Unlock();
        return vb;
    }

    template <class Vertex>
    void Draw(const std::vector<Vertex>& vertices, std::uint32_t fvf, D3DPRIMITIVETYPE type, std::uint32_t count) {
        IDirect3DVertexBuffer8* vb = Buffer(vertices, fvf);
        device_->SetVertexShader(fvf);
        device_->SetStreamSource(0, vb, sizeof(Vertex));
        EXPECT_EQ(device_->DrawPrimitive(type, 0, count), D3D_OK);
        device_->SetStreamSource(0, nullptr, 0);
        vb->Release();
    }

    // A quad of two clockwise triangles from its top-left to bottom-right corner at depth z.
    static std::vector<ColorVertex> Quad(float left, float top, float right, float bottom, float z,
                                         std::uint32_t color) {
        return {{left, top, z, color}, {right, top, z, color},    {right, bottom, z, color},
                {left, top, z, color}, {right, bottom, z, color}, {left, bottom, z, color}};
    }

    platform::UniqueWindow window_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    IDirect3DSurface8* backBuffer_ = nullptr;
    halvorn::test::SurfacePicture picture_;
};

// Orientation (positive y at the top), winding (counter-clockwise culled by default), the first
// vertex's colour in flat shading, an untextured stage reading white, and the depth test.
TEST_F(GLDeviceTest, TriangleOrientationWindingAndDepth) {
    const std::uint32_t fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device_->BeginScene();
    // Clockwise on screen in the top-left quarter: red, green, blue corners, drawn red.
    Draw(std::vector<ColorVertex>{{-1, 1, 0.5f, 0xFFFF0000}, {0, 1, 0.5f, 0xFF00FF00}, {-1, 0, 0.5f, 0xFF0000FF}}, fvf,
         D3DPT_TRIANGLELIST, 1);
    // Counter-clockwise in the top-right quarter: culled.
    Draw(std::vector<ColorVertex>{{0, 1, 0.5f, 0xFFFFFFFF}, {0, 0, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}}, fvf,
         D3DPT_TRIANGLELIST, 1);
    // Bottom-left quarter: green at 0.8 hides a later blue at 0.9; a later yellow at 0.3 covers
    // the left half of it.
    Draw(Quad(-1, 0, 0, -1, 0.8f, 0xFF00FF00), fvf, D3DPT_TRIANGLELIST, 2);
    Draw(Quad(-1, 0, 0, -1, 0.9f, 0xFF0000FF), fvf, D3DPT_TRIANGLELIST, 2);
    Draw(Quad(-1, 0, -0.5f, -1, 0.3f, 0xFFFFFF00), fvf, D3DPT_TRIANGLELIST, 2);
    device_->EndScene();
    ReadBack("d3d8_triangle");

    ExpectPixel(4, 4, {255, 0, 0}, 0);
    ExpectPixel(20, 8, {255, 0, 0}, 0);
    ExpectPixel(28, 28, {0x20, 0x20, 0x20}, 0);  // beyond the diagonal
    ExpectPixel(56, 8, {0x20, 0x20, 0x20}, 0);   // the culled triangle
    ExpectPixel(24, 48, {0, 255, 0}, 0);
    ExpectPixel(8, 48, {255, 255, 0}, 0);
    ExpectPixel(48, 48, {0x20, 0x20, 0x20}, 0);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A cube 2 units wide whose front face lies 4 units ahead, lit head-on by a white directional
// light with a material diffuse of (1, 0.5, 0.25), textured with a 2 x 2 picture (red, green /
// blue, white), in linear fog from 2 to 6 with fog colour blue, before a wall at 10.
TEST_F(GLDeviceTest, TexturedLitFoggedCube) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* texels = static_cast<std::uint32_t*>(locked.pBits);
    texels[0] = 0xFFFF0000;
    texels[1] = 0xFF00FF00;
    texels[locked.Pitch / 4] = 0xFF0000FF;
    texels[locked.Pitch / 4 + 1] = 0xFFFFFFFF;
    texture->UnlockRect(0);

    // Six faces, each clockwise seen from outside: corners top-left, top-right, bottom-right,
    // bottom-left with "right" = up x forward for a viewer looking at the face.
    std::vector<LitVertex> cube;
    const std::array<std::array<float, 6>, 6> faces = {{{0, 0, -1, 0, 1, 0},
                                                        {0, 0, 1, 0, 1, 0},
                                                        {1, 0, 0, 0, 1, 0},
                                                        {-1, 0, 0, 0, 1, 0},
                                                        {0, 1, 0, 0, 0, 1},
                                                        {0, -1, 0, 0, 0, 1}}};
    const float cz = 5.0f;
    for (const auto& f : faces) {
        const float n[3] = {f[0], f[1], f[2]};
        const float up[3] = {f[3], f[4], f[5]};
        const float fw[3] = {-n[0], -n[1], -n[2]};
        const float right[3] = {up[1] * fw[2] - up[2] * fw[1], up[2] * fw[0] - up[0] * fw[2],
                                up[0] * fw[1] - up[1] * fw[0]};
        auto corner = [&](float sr, float su, float u, float v) {
            return LitVertex{n[0] + sr * right[0] + su * up[0],
                             n[1] + sr * right[1] + su * up[1],
                             cz + n[2] + sr * right[2] + su * up[2],
                             n[0],
                             n[1],
                             n[2],
                             u,
                             v};
        };
        const LitVertex tl = corner(-1, 1, 0, 0), tr = corner(1, 1, 1, 0), br = corner(1, -1, 1, 1),
                        bl = corner(-1, -1, 0, 1);
        cube.insert(cube.end(), {tl, tr, br, tl, br, bl});
    }

    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    const D3DMATRIX projection = Perspective(1.0f, 20.0f);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    const D3DMATRIX identity = Identity();
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_WORLD, &identity);
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    device_->SetLight(3, &light);
    device_->LightEnable(3, 1);
    D3DMATERIAL8 material;
    material.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    device_->SetMaterial(&material);
    device_->SetRenderState(D3DRS_FOGENABLE, 1);
    device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device_->SetRenderState(D3DRS_FOGSTART, FloatBits(2.0f));
    device_->SetRenderState(D3DRS_FOGEND, FloatBits(6.0f));
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    device_->SetTexture(0, texture);
    device_->BeginScene();
    Draw(cube, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, D3DPT_TRIANGLELIST, 12);
    // The wall lies beyond the fog's end: nothing of it but the fog colour shows.
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetTexture(0, nullptr);
    Draw(Quad(-10, 10, 10, -10, 10.0f, 0xFFFFFFFF), D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPT_TRIANGLELIST, 2);
    device_->EndScene();
    texture->Release();
    ReadBack("d3d8_cube");

    // The front face spans x, y in [-1, 1] at z 4: a quarter of the view, pixels 24 to 40.
    // Half fog (4 is midway from 2 to 6): red texel x (1, .5, .25) -> (255, 0, 0), then halfway
    // to blue; white texel -> (255, 128, 64) halfway to blue.
    ExpectPixel(28, 28, {128, 0, 128}, 3);
    ExpectPixel(36, 36, {128, 64, 160}, 3);
    ExpectPixel(36, 28, {0, 64, 128}, 3);  // green texel -> (0, 128, 0)
    ExpectPixel(4, 4, {0, 0, 255}, 0);     // the wall, fully fogged
    ExpectPixel(60, 60, {0, 0, 255}, 0);
}

// A half-transparent white quad in screen space over the clear colour, with the renderer's
// screen projection; its alpha comes through a stage whose alpha operation is disabled.
TEST_F(GLDeviceTest, AlphaBlendedScreenQuad) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    D3DMATRIX screen;
    screen.m[0][0] = 2;
    screen.m[1][1] = 2;
    screen.m[2][0] = -1;
    screen.m[2][1] = -1;
    screen.m[2][2] = 1;
    screen.m[2][3] = 1;
    screen.m[3][3] = 0;
    device_->SetTransform(D3DTS_PROJECTION, &screen);
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetRenderState(D3DRS_ZENABLE, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device_->BeginScene();
    // Screen space: x 0..1 left to right, y 0..1 bottom to top; the bottom-right quarter.
    Draw(
        std::vector<ColorVertex>{
            {0.5f, 0.5f, 1, 0x80FFFFFF}, {1, 0.5f, 1, 0x80FFFFFF}, {1, 0, 1, 0x80FFFFFF}, {0.5f, 0, 1, 0x80FFFFFF}},
        D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPT_TRIANGLEFAN, 2);
    device_->EndScene();
    ReadBack("d3d8_blend");

    // 255 x 128/255 + 32 x 127/255 = 143.9.
    ExpectPixel(48, 48, {144, 144, 144}, 1);
    // The quad's edges fall between pixels: no half-pixel shift.
    ExpectPixel(32, 32, {144, 144, 144}, 1);
    ExpectPixel(31, 40, {0x20, 0x20, 0x20}, 0);
    ExpectPixel(40, 31, {0x20, 0x20, 0x20}, 0);
    ExpectPixel(63, 63, {144, 144, 144}, 1);
}

TEST_F(GLDeviceTest, ResetRemakesTheBackBufferOnceTheCallerLetsItGo) {
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window_.get();
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    // The fixture still holds the old back buffer.
    EXPECT_EQ(device_->Reset(&pp), D3DERR_INVALIDCALL);
    backBuffer_->Release();
    backBuffer_ = nullptr;
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    ASSERT_EQ(device_->GetRenderTarget(&backBuffer_), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(backBuffer_->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    std::uint32_t cull = 0;
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<std::uint32_t>(D3DCULL_CCW));
    D3DVIEWPORT8 viewport;
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 16u);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(backBuffer_->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* last = static_cast<const std::uint8_t*>(locked.pBits) + 15 * locked.Pitch + 31 * 4;
    EXPECT_EQ(last[0], 0x30);
    EXPECT_EQ(last[1], 0x20);
    EXPECT_EQ(last[2], 0x10);
    backBuffer_->UnlockRect();
}

TEST_F(GLDeviceTest, CapabilitiesOfferCubeMapsAndLeaveOutWhatThisBackendCannotDo) {
    D3DCAPS8 caps;
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_GE(caps.MaxTextureBlendStages, 2u);
    EXPECT_EQ(caps.MaxVertexBlendMatrices, 0u);
    EXPECT_EQ(caps.TextureOpCaps & (D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE), 0u);
    // Cube maps are GL's own: offered in the texture formats, drawn into in the 32-bit ones.
    EXPECT_NE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP, 0u);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_CUBETEXTURE, D3DFMT_R5G6B5),
              D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE,
                                      D3DFMT_A8R8G8B8),
              D3D_OK);
    EXPECT_NE(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE,
                                      D3DFMT_R5G6B5),
              D3D_OK);
    EXPECT_NE(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_X8R8G8B8),
              D3D_OK);
    EXPECT_EQ(caps.RasterCaps & D3DPRASTERCAPS_WBUFFER, 0u);
    EXPECT_NE(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_P8), D3D_OK);
    EXPECT_NE(
        d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 1, static_cast<D3DMULTISAMPLE_TYPE>(2)),
        D3D_OK);
    EXPECT_NE(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, 1), D3D_OK);
    EXPECT_NE(d3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
}

}  // namespace

}  // namespace gl_device_test
