// Full screen through the OpenGL device: present parameters that are not windowed put the device
// window full screen, windowed ones in a reset bring it back. On a virtual X display (Xvfb) the
// window takes the screen's size as SDL reads it back; under the offscreen driver the request is
// answered either way without a crash.

#include <gtest/gtest.h>

#include <string>

#include "platform/DebugOutput.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/XvfbDisplay.h"

namespace gl_full_screen_test {

namespace {

using namespace platform::d3d8;

constexpr int kScreenWidth = 1152;  // a size no other driver offers by itself
constexpr int kScreenHeight = 864;
constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 240;

D3DPRESENT_PARAMETERS Parameters(platform::WindowHandle window, bool windowed, std::uint32_t width,
                                 std::uint32_t height) {
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = windowed ? 1 : 0;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return pp;
}

std::pair<int, int> ClientSize(platform::WindowHandle window) {
    int width = 0;
    int height = 0;
    platform::GetClientSize(window, &width, &height);
    return {width, height};
}

std::pair<std::uint32_t, std::uint32_t> BackBufferSize(IDirect3DDevice8& device) {
    IDirect3DSurface8* back = nullptr;
    if (Failed(device.GetRenderTarget(&back))) {
        return {0, 0};
    }
    const std::pair<std::uint32_t, std::uint32_t> size{back->GetWidth(), back->GetHeight()};
    back->Release();
    return size;
}

class GLFullScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (halvorn::test::kSanitized) {
            GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
        }
    }
};

TEST_F(GLFullScreenTest, OnAVirtualDisplayTheWindowTakesTheScreensSizeAndGetsItsOwnBack) {
    halvorn::test::XvfbDisplay display(kScreenWidth, kScreenHeight);
    if (!display.Started()) {
        GTEST_SKIP() << "no virtual X display could be started";
    }
    const halvorn::test::ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    const halvorn::test::ScopedEnvironment name("DISPLAY", display.Name());
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", kWindowWidth, kWindowHeight, true);
    ASSERT_NE(window, nullptr);
    IDirect3D8* d3d = OpenGLBackend().create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    if (desktop.Width != static_cast<std::uint32_t>(kScreenWidth)) {
        d3d->Release();
        GTEST_SKIP() << "SDL's video was already running on another display";
    }

    D3DPRESENT_PARAMETERS fullScreen = Parameters(window.get(), false, kScreenWidth, kScreenHeight);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &fullScreen, &device),
        D3D_OK);
    EXPECT_EQ(ClientSize(window.get()), (std::pair<int, int>{kScreenWidth, kScreenHeight}));
    EXPECT_EQ(BackBufferSize(*device), (std::pair<std::uint32_t, std::uint32_t>{kScreenWidth, kScreenHeight}));

    // Windowed again at the client size it had: the window gets its own size back.
    D3DPRESENT_PARAMETERS windowed = Parameters(window.get(), true, 0, 0);
    ASSERT_EQ(device->Reset(&windowed), D3D_OK);
    EXPECT_EQ(ClientSize(window.get()), (std::pair<int, int>{kWindowWidth, kWindowHeight}));
    EXPECT_EQ(BackBufferSize(*device), (std::pair<std::uint32_t, std::uint32_t>{kWindowWidth, kWindowHeight}));

    // Full screen once more, and the device's end gives the display back.
    ASSERT_EQ(device->Reset(&fullScreen), D3D_OK);
    EXPECT_EQ(ClientSize(window.get()), (std::pair<int, int>{kScreenWidth, kScreenHeight}));
    device->Release();
    EXPECT_EQ(ClientSize(window.get()), (std::pair<int, int>{kWindowWidth, kWindowHeight}));
    d3d->Release();
}

TEST_F(GLFullScreenTest, UnderTheOffscreenDriverARequestIsAnsweredEitherWay) {
    std::string traced;
    const halvorn::test::ScopedDebugOutput sink([&](std::string_view text) { traced.append(text); });
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", kWindowWidth, kWindowHeight, true);
    ASSERT_NE(window, nullptr);
    IDirect3D8* d3d = OpenGLBackend().create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    D3DPRESENT_PARAMETERS fullScreen = Parameters(window.get(), false, desktop.Width, desktop.Height);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &fullScreen, &device),
        D3D_OK);
    // Full screen at the display's size, or refused with a trace line and drawn in the window.
    const auto size = BackBufferSize(*device);
    if (traced.find("full screen refused") == std::string::npos) {
        EXPECT_EQ(size, (std::pair<std::uint32_t, std::uint32_t>{desktop.Width, desktop.Height}));
    }
    EXPECT_EQ(ClientSize(window.get()),
              (std::pair<int, int>{static_cast<int>(size.first), static_cast<int>(size.second)}));
    D3DPRESENT_PARAMETERS windowed = Parameters(window.get(), true, kWindowWidth, kWindowHeight);
    ASSERT_EQ(device->Reset(&windowed), D3D_OK);
    EXPECT_EQ(ClientSize(window.get()), (std::pair<int, int>{kWindowWidth, kWindowHeight}));
    device->Release();
    d3d->Release();
}

}  // namespace

}  // namespace gl_full_screen_test
