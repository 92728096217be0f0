// Back-buffer capture and blit on the OpenGL backend under the offscreen driver: a frame of four
// coloured quads is captured with its colours where they were drawn (top row first), and a known
// picture blitted to a known place reads back there exactly. Both pictures are kept as PNG files.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/dx8/SgDX8RenderedTextureData.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgPixelDataPng.h"
#include "engine/geometry/image/SgBltSource.h"
#include "engine/geometry/image/SgRenderedTexture.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "tests/support/GLRendererTest.h"
#include "tests/support/SurfacePicture.h"

namespace sg_dx8_capture_gl_test {

namespace {

using namespace platform::d3d8;

// A quad from (x0, y0) to (x1, y1) at depth z in one colour.
SgPointer<SgTriShapeData> Quad(float x0, float y0, float x1, float y1, float z, const SgRGBA& color) {
    // Four corners in order (x0, y0), (x1, y0), (x1, y1), (x0, y1), so each index triple below
    // walks the same way round and the two triangles share the diagonal from corner 0 to corner 2.
    auto v = std::make_unique<SgVector3[]>(4);
    v[0] = SgVector3(x0, y0, z), v[1] = SgVector3(x1, y0, z), v[2] = SgVector3(x1, y1, z), v[3] = SgVector3(x0, y1, z);
    auto c = std::make_unique<SgRGBA[]>(4);
    for (int i = 0; i < 4; ++i) {
        c[i] = color;
    }
    auto list = std::make_unique<std::uint16_t[]>(6);
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    std::copy(order, order + 6, list.get());
    // 4 vertices, no normals, one colour per vertex, no texture coordinates, 2 triangles from the
    // 6 indices.
    return SgPointer<SgTriShapeData>(
        new SgTriShapeData(4, std::move(v), nullptr, std::move(c), nullptr, 2, std::move(list)));
}

// Pixel (x, y) of one-level 32-bit pixel data as 0xRRGGBB.
std::uint32_t Rgb(const SgPixelData& pixels, std::uint32_t x, std::uint32_t y) {
    // Rows are taken as exactly width * 4 bytes with no padding, and bytes as blue, green, red:
    // the bytes {0x00, 0x00, 0xFF} of a pixel read as 0xFF0000.
    const std::uint8_t* p = pixels.GetPixels().data() + (y * pixels.GetWidth() + x) * 4;
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// Both PNG files land in the shared screenshot folder under the given name.
std::string ScreenshotPath(const char* name) { return (halvorn::test::ScreenshotFolder() / name).string(); }

class SgDX8CaptureGLTest : public halvorn::test::GLRendererTest {
protected:
    void SetUp() override {
        GLRendererTest::SetUp();
        // When the base fixture leaves no renderer, the camera and background are not touched.
        if (renderer_.Get() != nullptr) {
            LookDownZ();
            // A black background lets every pixel no quad covers be checked as 0x000000.
            renderer_->SetBackgroundColor(0.0f, 0.0f, 0.0f);
        }
    }
};

TEST_F(SgDX8CaptureGLTest, CaptureHoldsTheQuadsColoursWhereTheyWereDrawnTopRowFirst) {
    SgPointer<SgTriShapeData> quads[] = {
        Quad(-2.0f, 0.5f, -0.5f, 2.0f, 5.0f, SgRGBA(1, 0, 0, 1)),    // top left: red
        Quad(0.5f, 0.5f, 2.0f, 2.0f, 5.0f, SgRGBA(0, 1, 0, 1)),      // top right: green
        Quad(-2.0f, -2.0f, -0.5f, -0.5f, 5.0f, SgRGBA(0, 0, 1, 1)),  // bottom left: blue
        Quad(0.5f, -2.0f, 2.0f, -0.5f, 5.0f, SgRGBA(1, 1, 0, 1)),    // bottom right: yellow
    };
    SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
    // The clear comes before BeginFrame, so every quad is drawn over black colour and cleared
    // depth.
    renderer_->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
    renderer_->BeginFrame(nullptr);
    renderer_->SetRenderState(bundle.Get(), nullptr);
    for (const auto& quad : quads) {
        renderer_->DrawTriShape(quad.Get(), nullptr, SgXform{}, SgSphereBound{});
    }
    renderer_->EndFrame();
    renderer_->SetRenderState(nullptr, nullptr);

    // The cast picks the rectangle overload, and a null rectangle means the whole back buffer; the
    // width and height checks below expect kSize.
    SgPointer<SgPixelData> shot(renderer_->TakeScreenShot(static_cast<const SgDX8Renderer::PixelRect*>(nullptr)));
    ASSERT_NE(shot.Get(), nullptr);
    shot->DecRefCount();  // the caller's reference now sits in `shot`
    EXPECT_TRUE(WritePixelDataPng(*shot, ScreenshotPath("capture-quads.png").c_str()));
    ASSERT_EQ(shot->GetWidth(), kSize);
    ASSERT_EQ(shot->GetHeight(), kSize);
    struct Spot {
        std::uint32_t x, y, rgb;
    };
    // (32, 32) is the red quad and (32, 96) the blue one, so a red first row shows row 0 is the
    // top of the picture; (64, 64) is the gap between all four quads and (64, 10) the gap above
    // the middle.
    for (const Spot& s : {Spot{32, 32, 0xFF0000}, Spot{96, 32, 0x00FF00}, Spot{32, 96, 0x0000FF},
                          Spot{96, 96, 0xFFFF00}, Spot{64, 64, 0x000000}, Spot{64, 10, 0x000000}}) {
        EXPECT_EQ(Rgb(*shot, s.x, s.y), s.rgb) << s.x << "," << s.y;
    }
    // A rectangle of the red quad, right and bottom inclusive.
    const SgDX8Renderer::PixelRect inner{20, 39, 24, 33};
    // With left 20, right 39, top 24 and bottom 33 the part is 39 - 20 + 1 = 20 wide and 33 - 24 +
    // 1 = 10 high. Its first and last pixels, (20, 24) and (39, 33) of the screen, are both inside
    // the red quad.
    SgPointer<SgPixelData> part(renderer_->TakeScreenShot(&inner));
    ASSERT_NE(part.Get(), nullptr);
    part->DecRefCount();
    EXPECT_EQ(part->GetWidth(), 20u);
    EXPECT_EQ(part->GetHeight(), 10u);
    EXPECT_EQ(Rgb(*part, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(*part, 19, 9), 0xFF0000u);
    renderer_->DisplayFrame();
}

TEST_F(SgDX8CaptureGLTest, BlitPutsAKnownPictureExactlyAtItsPlace) {
    // 16 x 8 pixels, each of its own colour.
    SgPointer<SgPixelData> picture = SgPixelData::Create(16, 8, SgPixelLayout::RGBA32, 1);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            std::uint8_t* p = picture->GetPixelAddress(x, y);
            p[0] = static_cast<std::uint8_t>(x * 16);
            p[1] = static_cast<std::uint8_t>(y * 32);
            p[2] = static_cast<std::uint8_t>(255 - x * 8 - y);
            p[3] = 255;
        }
    }
    SgPointer<SgBltSource> source(new SgBltSource);
    source->SetPixelData(picture.Get());
    renderer_->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
    // It lands on x 70 to 85 and y 20 to 27, which the loop below compares pixel by pixel.
    renderer_->BlitToBackBuffer(source.Get(), nullptr, 70, 20);
    // Cut at the bottom-right corner: 8 x 4 pixels land.
    renderer_->BlitToBackBuffer(source.Get(), nullptr, kSize - 8, kSize - 4);
    // Past the edge: nothing.
    renderer_->BlitToBackBuffer(source.Get(), nullptr, kSize, 0);

    SgPointer<SgPixelData> shot(renderer_->TakeScreenShot(static_cast<const SgDX8Renderer::PixelRect*>(nullptr)));
    ASSERT_NE(shot.Get(), nullptr);
    shot->DecRefCount();
    EXPECT_TRUE(WritePixelDataPng(*shot, ScreenshotPath("blit-picture.png").c_str()));
    // The picture is RGBA, so p[0] is red here, while Rgb reads the captured screen as blue,
    // green, red.
    const auto expected = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = picture->GetPixelAddress(x, y);
        return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    };
    int wrong = 0;
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            wrong += Rgb(*shot, 70 + x, 20 + y) != expected(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the blitted picture that differ";
    // The pixels just left of, just right of and just below the blitted picture stay black, so it
    // did not spread past its 16 x 8 pixels.
    EXPECT_EQ(Rgb(*shot, 69, 20), 0u);
    EXPECT_EQ(Rgb(*shot, 86, 20), 0u);
    EXPECT_EQ(Rgb(*shot, 70, 28), 0u);
    // The clipped copy starts at the picture's origin, and the screen's last pixel holds picture
    // pixel (7, 3), the last of the 8 x 4 that fit.
    EXPECT_EQ(Rgb(*shot, kSize - 8, kSize - 4), expected(0, 0));
    EXPECT_EQ(Rgb(*shot, kSize - 1, kSize - 1), expected(7, 3));
    EXPECT_EQ(Rgb(*shot, kSize - 9, kSize - 1), 0u);
}

TEST_F(SgDX8CaptureGLTest, RenderedTextureIsDrawnTopRowFirstAndSurvivesAReset) {
    // The quad spans x from -2.5 to 0 and y from 0 to 2.5 at z 5. At that depth the frustum below
    // sees 2.5 each way, so the quad fills exactly the top-left quarter of the 64 x 64 target.
    SgPointer<SgRenderedTexture> texture = SgRenderedTexture::Create(64, 64, renderer_.Get(), {5, 0, 0});
    ASSERT_NE(texture.Get(), nullptr);
    SgPointer<SgTriShapeData> quad = Quad(-2.5f, 0.0f, 0.0f, 2.5f, 5.0f, SgRGBA(1, 0, 0, 1));  // top left
    SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
    IDirect3DDevice8* device = renderer_->GetDevice();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(renderer_->SetRenderTarget(texture.Get())) << round;
        // While the texture is the render target, the renderer reports its size rather than the
        // back buffer's.
        EXPECT_EQ(renderer_->GetWidth(), 64u);
        // The camera's viewport is taken in the pixels of the target current when it is set.
        renderer_->SetCameraData(SgVector3(0, 0, 0), SgVector3(0, 0, 1), SgVector3(0, 1, 0), SgVector3(1, 0, 0),
                                 SgViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 9.0f}, SgRenderer::Rect{});
        renderer_->SetBackgroundColor(0.0f, 0.0f, 1.0f);
        renderer_->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
        renderer_->BeginFrame(nullptr);
        renderer_->SetRenderState(bundle.Get(), nullptr);
        renderer_->DrawTriShape(quad.Get(), nullptr, SgXform{}, SgSphereBound{});
        renderer_->EndFrame();
        renderer_->SetRenderState(nullptr, nullptr);
        // The back buffer is put back before the texture is read, so the frame drawn into the
        // texture is finished first.
        ASSERT_TRUE(renderer_->SetRenderTarget(nullptr));

        // What the texture holds, read through a memory surface.
        auto* data = dynamic_cast<SgDX8RenderedTextureData*>(texture->GetRendererData());
        ASSERT_NE(data, nullptr);
        IDirect3DSurface8* image = nullptr;
        // A 64 x 64 X8R8G8B8 memory surface; masking with 0xFFFFFF drops the unused top byte and
        // leaves 0xRRGGBB.
        ASSERT_EQ(device->CreateImageSurface(64, 64, D3DFMT_X8R8G8B8, &image), D3D_OK);
        ASSERT_EQ(device->CopyRects(data->GetRenderTargetRecord()->color, nullptr, 0, image, nullptr), D3D_OK);
        const auto at = [&](std::uint32_t x, std::uint32_t y) {
            std::uint32_t value = 0;
            // This reader steps rows by the surface's pitch, where Rgb assumes width * 4.
            std::memcpy(&value, image->Bits() + y * image->GetPitch() + x * 4, 4);
            return value & 0xFFFFFFu;
        };
        // (16, 16) is inside the top-left quarter, so it is red. (48, 16) and (16, 48) are outside
        // it and keep the blue background.
        EXPECT_EQ(at(16, 16), 0xFF0000u) << round;  // the quad, top left
        EXPECT_EQ(at(48, 16), 0x0000FFu) << round;
        EXPECT_EQ(at(16, 48), 0x0000FFu) << round;
        image->Release();
        if (round == 0) {
            // The reset comes between the rounds, so round 1 has to set the same texture as
            // target, draw into it and read it back as round 0 did.
            ASSERT_TRUE(renderer_->ResetDevice());
        }
    }
}

}  // namespace

}  // namespace sg_dx8_capture_gl_test
