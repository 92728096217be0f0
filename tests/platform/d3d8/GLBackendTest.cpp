// The OpenGL device layer's start: it reads what the machine's OpenGL offers through a window of
// its own, which must not take the keyboard focus from the program's window on an X server without
// a window manager (where SDL hands the focus to every window it shows); the context it read them
// through goes on to the first device, which must draw the program's whole window.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "platform/EventPump.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/XvfbDisplay.h"

namespace gl_backend_test {

namespace {

using namespace platform::d3d8;

// Pumps until the window's focus is `wanted` or a few seconds passed; answers the focus then.
bool PumpUntilFocus(platform::WindowHandle window, bool wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (platform::WindowHasFocus(window) != wanted && std::chrono::steady_clock::now() < deadline) {
        platform::EventPump::Instance().WaitAndPump(0.01);
    }
    return platform::WindowHasFocus(window);
}

struct ColorVertex {
    float x, y, z;
    std::uint32_t color;
};

// Draws a quad over the whole window through the device's viewport (identity transforms), which
// the context's first window (the layer's own, 16 x 16) must not have cut down.
void DrawWholeWindow(IDirect3DDevice8& device, std::uint32_t color) {
    const std::uint32_t fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    const ColorVertex quad[] = {{-1, 1, 0.5f, color}, {1, 1, 0.5f, color},  {1, -1, 0.5f, color},
                                {-1, 1, 0.5f, color}, {1, -1, 0.5f, color}, {-1, -1, 0.5f, color}};
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device.CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    std::uint8_t* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device.SetRenderState(D3DRS_LIGHTING, 0);
    device.BeginScene();
    device.SetVertexShader(fvf);
    device.SetStreamSource(0, vb, sizeof(ColorVertex));
    EXPECT_EQ(device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    device.SetStreamSource(0, nullptr, 0);
    device.EndScene();
    vb->Release();
}

TEST(GLBackend, StartingTheLayerLeavesTheFocusWithTheProgramsWindowAndItsFirstDeviceDrawsItWhole) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    halvorn::test::XvfbDisplay display(640, 480);
    if (!display.Started()) {
        GTEST_SKIP() << "no virtual X display could be started";
    }
    const halvorn::test::ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    const halvorn::test::ScopedEnvironment name("DISPLAY", display.Name());
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", 320, 240, true);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntilFocus(window.get(), true)) << "without a window manager the window shown has the focus";

    IDirect3D8* d3d = OpenGLBackend().create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // A focus taken away arrives with the events of the next moments (SDL holds a loss back for
    // a fifth of a second).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        platform::EventPump::Instance().WaitAndPump(0.01);
    }
    EXPECT_TRUE(platform::WindowHasFocus(window.get())) << "the layer's own window took the focus";

    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 320;
    pp.BackBufferHeight = 240;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window.get();
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
    DrawWholeWindow(*device, 0xFF30A050);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(&backBuffer), D3D_OK);
    halvorn::test::SurfacePicture picture;
    EXPECT_TRUE(picture.Read(backBuffer, 320, 240));
    for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{160u, 120u}, std::pair{317u, 237u}}) {
        EXPECT_TRUE(picture.IsNear(x, y, {0x30, 0xA0, 0x50}, 0)) << x << ", " << y;
    }
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    backBuffer->Release();
    device->Release();
    d3d->Release();
}

}  // namespace

}  // namespace gl_backend_test
