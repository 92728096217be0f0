#pragma once
// Fixture of the tests that draw through the renderer on the OpenGL backend under the offscreen
// driver: a square window with a renderer on it (windowed at the client size, the program's image
// converter current), and the back buffer read back into a picture that is checked by pixels and
// kept as a PNG. Skipped under the sanitizers: the software rasteriser is tested in the
// unsanitised build.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/object/SgPointer.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "platform/Window.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SurfacePicture.h"

namespace halvorn::test {

class GLRendererTest : public EngineTest {
protected:
    // The window's side in pixels.
    static constexpr std::uint32_t kSize = 128;

    void SetUp() override;
    void TearDown() override;

    // Looking down +z from the origin, right +x, up +y, near 1 and far 9: at depth 5 the view spans
    // -2.5..2.5 both ways (25.6 pixels per unit on the back buffer). The viewport is taken in pixels
    // of the target current when the camera is set.
    void LookDownZ();
    // Reads the back buffer into the picture and keeps it as <name>.png.
    void ReadBack(const std::string& name);
    // Pixel (x, y) of the picture, each channel within `tolerance` of `want`.
    void ExpectPixel(std::uint32_t x, std::uint32_t y, Rgb want, int tolerance = 4) const;

    platform::UniqueWindow window_;
    SgPointer<SgDX8Renderer> renderer_;
    SurfacePicture picture_;
};

}  // namespace halvorn::test
