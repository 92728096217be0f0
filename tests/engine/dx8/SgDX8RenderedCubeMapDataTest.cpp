// Rendered cube maps through the recording device: one cube texture with six face targets sharing
// a depth surface, a face made the target, the targets deleted and made again across a reset, and
// the back buffer made current before a cube map whose face is the target goes.

#include "engine/dx8/SgDX8RenderedCubeMapData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/properties/SgProperty.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8TextureManager.h"
#include "engine/geometry/image/SgRenderedCubeMap.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "tests/support/EngineTest.h"

namespace sg_dx8_rendered_cube_map_data_test {

namespace {

using namespace platform::d3d8;
namespace fake = platform::d3d8::fake;
using Lines = std::vector<std::string>;

class SgDX8RenderedCubeMapDataTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        SgProperty::CreateDefaults();
        EngineTest::SetUp();
        fake::ResetFake();
        MakeRenderer();
    }
    void TearDown() override {
        renderer_ = nullptr;
        platform::d3d8::SelectBackend(nullptr);
        EXPECT_EQ(fake::LiveObjectCount(), 0) << "device-layer objects left alive";
        EngineTest::TearDown();
    }

    // Windowed 800 x 600 with a depth buffer, on the fake as its script stands.
    void MakeRenderer() {
        platform::d3d8::SelectBackend(&fake::FakeBackend());
        SgDX8Renderer::CreateResult made = SgDX8Renderer::Create({.width = 800, .height = 600});
        ASSERT_TRUE(made) << made.failure;
        renderer_ = made.renderer;
        fake::Log().clear();
    }

    static SgDX8RenderedCubeMapData* DataOf(SgRenderedCubeMap* cubeMap) {
        return dynamic_cast<SgDX8RenderedCubeMapData*>(SgDX8TextureManager::FindData(cubeMap));
    }

    // The surface the device draws into now.
    IDirect3DSurface8* DeviceTarget() const {
        IDirect3DSurface8* surface = nullptr;
        EXPECT_EQ(renderer_->GetDevice()->GetRenderTarget(&surface), D3D_OK);
        if (surface != nullptr) {
            surface->Release();  // the comparison needs no reference
        }
        return surface;
    }

    // The "SetRenderTarget(#n" prefix of a call that makes the back buffer the target.
    std::string BackBufferTargetCall() const {
        return "SetRenderTarget(#" + std::to_string(renderer_->GetBackBuffer().color->GetTag());
    }

    SgPointer<SgDX8Renderer> renderer_;
};

TEST_F(SgDX8RenderedCubeMapDataTest, ACubeMapOfEdge128MakesOneCubeTextureAndSixFaceTargets) {
    SgPointer<SgRenderedCubeMap> cubeMap = SgRenderedCubeMap::Create(128, renderer_.Get(), {5, 0, 0});
    ASSERT_NE(cubeMap.Get(), nullptr);
    // One level of render-target X8R8G8B8 (22) in the default pool; one D16 (80) depth surface.
    EXPECT_EQ(fake::LogLines("CreateCubeTexture"), (Lines{"CreateCubeTexture(128, 1, 1, 22, 0)"}));
    EXPECT_EQ(fake::LogLines("CreateDepthStencilSurface"), (Lines{"CreateDepthStencilSurface(128, 128, 80, 0)"}));
    EXPECT_EQ(fake::LogLines("GetCubeMapSurface").size(), 6u);
    EXPECT_EQ(renderer_->GetRenderedCubeMapCount(), 1u);
    EXPECT_EQ(renderer_->GetRenderedTextureCount(), 0u);

    SgDX8RenderedCubeMapData* data = DataOf(cubeMap.Get());
    ASSERT_NE(data, nullptr);
    auto* cube = static_cast<IDirect3DCubeTexture8*>(data->GetD3DBaseTexture());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    for (std::uint32_t face = 0; face < SgRenderedCubeMap::kFaceCount; ++face) {
        const SgDX8RenderTarget* record = data->GetFaceRecord(face);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->color, cube->Face(face, 0)) << face;
        EXPECT_EQ(record->depth, data->GetFaceRecord(0)->depth) << "the faces share one depth surface";
        EXPECT_EQ(record->width, 128u);
        EXPECT_EQ(record->height, 128u);
    }
    EXPECT_EQ(data->GetFaceRecord(6), nullptr);
    // The texture pipeline binds the cube texture itself.
    bool created = false;
    bool mips = false;
    EXPECT_EQ(renderer_->GetTextureManager()->GetD3DTexture(cubeMap.Get(), created, mips), cube);
    // A second request finds the data made by the first.
    EXPECT_TRUE(renderer_->CreateRenderedCubeMapData(cubeMap.Get()));
    EXPECT_EQ(fake::LogLines("CreateCubeTexture").size(), 1u);
}

TEST_F(SgDX8RenderedCubeMapDataTest, DrawingIntoAFaceMakesThatFaceTheTarget) {
    SgPointer<SgRenderedCubeMap> cubeMap = SgRenderedCubeMap::Create(128, renderer_.Get(), {});
    ASSERT_NE(cubeMap.Get(), nullptr);
    SgDX8RenderedCubeMapData* data = DataOf(cubeMap.Get());
    auto* cube = static_cast<IDirect3DCubeTexture8*>(data->GetD3DBaseTexture());
    for (const std::uint32_t face : {3u, 1u}) {
        ASSERT_TRUE(cubeMap->SetCurrentFace(face));
        fake::Log().clear();
        ASSERT_TRUE(renderer_->SetRenderTarget(cubeMap.Get()));
        EXPECT_EQ(fake::LogLines("SetRenderTarget").size(), 1u);
        EXPECT_EQ(DeviceTarget(), cube->Face(face, 0)) << face;
        EXPECT_EQ(renderer_->GetCurrentTarget(), data->GetFaceRecord(face));
        EXPECT_EQ(renderer_->GetWidth(), 128u);
    }
    ASSERT_TRUE(renderer_->SetRenderTarget(nullptr));
    EXPECT_EQ(DeviceTarget(), renderer_->GetBackBuffer().color);
    EXPECT_EQ(renderer_->GetWidth(), 800u);
}

TEST_F(SgDX8RenderedCubeMapDataTest, AResetDeletesTheTargetsAndMakesThemAgain) {
    SgPointer<SgRenderedCubeMap> cubeMap = SgRenderedCubeMap::Create(64, renderer_.Get(), {});
    ASSERT_NE(cubeMap.Get(), nullptr);
    ASSERT_TRUE(cubeMap->SetCurrentFace(2));
    ASSERT_TRUE(renderer_->SetRenderTarget(cubeMap.Get()));
    fake::Log().clear();
    // The fake refuses a reset while any default-pool resource of the caller lives.
    ASSERT_TRUE(renderer_->ResetDevice());
    EXPECT_EQ(fake::LogLines("Reset").size(), 1u);
    EXPECT_EQ(fake::LogLines("CreateCubeTexture"), (Lines{"CreateCubeTexture(64, 1, 1, 22, 0)"}));
    EXPECT_EQ(fake::LogLines("GetCubeMapSurface").size(), 6u);
    EXPECT_EQ(renderer_->GetRenderedCubeMapCount(), 1u);
    EXPECT_EQ(renderer_->GetWidth(), 800u);  // the back buffer is the target after a reset
    ASSERT_TRUE(renderer_->SetRenderTarget(cubeMap.Get()));
    auto* cube = static_cast<IDirect3DCubeTexture8*>(DataOf(cubeMap.Get())->GetD3DBaseTexture());
    EXPECT_EQ(DeviceTarget(), cube->Face(2, 0));
    ASSERT_TRUE(renderer_->SetRenderTarget(nullptr));
}

TEST_F(SgDX8RenderedCubeMapDataTest, DestroyingTheCubeMapWhileAFaceIsTheTargetMakesTheBackBufferCurrentFirst) {
    for (const bool inFrame : {false, true}) {
        SgPointer<SgRenderedCubeMap> cubeMap = SgRenderedCubeMap::Create(64, renderer_.Get(), {});
        ASSERT_NE(cubeMap.Get(), nullptr);
        ASSERT_TRUE(cubeMap->SetCurrentFace(4));
        ASSERT_TRUE(renderer_->SetRenderTarget(cubeMap.Get()));
        if (inFrame) {
            renderer_->BeginFrame(nullptr);
        }
        fake::Log().clear();
        cubeMap = nullptr;  // the cube map and its data go
        EXPECT_EQ(renderer_->GetCurrentTarget(), &renderer_->GetBackBuffer()) << inFrame;
        EXPECT_EQ(DeviceTarget(), renderer_->GetBackBuffer().color);
        const Lines set = fake::LogLines("SetRenderTarget");
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].rfind(BackBufferTargetCall(), 0), 0u) << set[0];
        EXPECT_EQ(renderer_->GetRenderedCubeMapCount(), 0u);
        if (inFrame) {
            renderer_->EndFrame();
        }
    }
    // Nothing of the gone targets is held: the device resets.
    EXPECT_TRUE(renderer_->ResetDevice());
}

TEST_F(SgDX8RenderedCubeMapDataTest, CubeTexturesNeedAPowerOfTwoEdgeAndACubeFormat) {
    IDirect3DCubeTexture8* cube = nullptr;
    EXPECT_EQ(renderer_->GetDevice()->CreateCubeTexture(100, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                        &cube),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(cube, nullptr);

    // A device without cube maps fills no cube rows: no data is made.
    renderer_ = nullptr;
    fake::ResetFake();
    fake::Script().adapters[0].cubeTextures = false;
    MakeRenderer();
    EXPECT_EQ(SgRenderedCubeMap::Create(64, renderer_.Get(), {}).Get(), nullptr);
    EXPECT_TRUE(fake::LogLines("CreateCubeTexture").empty());
    EXPECT_EQ(renderer_->GetRenderedCubeMapCount(), 0u);
}

}  // namespace

}  // namespace sg_dx8_rendered_cube_map_data_test
