// The OpenGL device layer's start: it reads what the machine's OpenGL offers through a window of
// its own, which must not take the keyboard focus from the program's window on an X server without
// a window manager (where SDL hands the focus to every window it shows).

#include <gtest/gtest.h>

#include <chrono>

#include "platform/EventPump.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/Sanitizers.h"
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

TEST(GLBackend, StartingTheLayerLeavesTheFocusWithTheProgramsWindow) {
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
    d3d->Release();
}

}  // namespace

}  // namespace gl_backend_test
