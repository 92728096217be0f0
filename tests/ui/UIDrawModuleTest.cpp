// The screen quads of UI pictures: white vertex colours, the texture coordinates given, the texture
// as a clamped, bilinear base map, vertex colours without lighting, and blending 0xED.

#include <gtest/gtest.h>

#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIDrawModule.h"

namespace ui_draw_module_test {

namespace {

// Checks UIDrawModule::CreateScreenQuad, which builds a four-vertex SgScreenPolygon for a UI
// picture. The quad gets white corners and the given or default texture coordinates, and its
// property bundle carries alpha, vertex-colour and texturing properties. A second test covers a
// quad with no texture and shows that UIDrawModule::Shutdown empties the UIDraw transform stack.
// SetUp creates the SgProperty defaults before the EngineTest base set-up, and each test holds a
// ScopedUIState.
class UIDrawModuleTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        SgProperty::CreateDefaults();
        EngineTest::SetUp();
    }
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UIDrawModuleTest, AQuadCarriesItsTextureWhiteCornersAndBlending) {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(4, 4, SgPixelLayout::RGBA32, 1);
    SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromPixelData(pixels.Get(), {2, 0, 3});
    // Four distinct corners, so the check by index shows the quad keeps them in the order given.
    const SgTexCoord corners[4] = {{0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.25f}, {0.25f, 0.25f}};
    SgPointer<SgScreenPolygon> quad = UIDrawModule::CreateScreenQuad(texture.Get(), corners);
    ASSERT_EQ(quad->GetVertexCount(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Creation leaves every vertex at the origin; the quad's place on screen is given when it
        // is drawn.
        EXPECT_EQ(quad->GetVertices()[i], SgVector3(0, 0, 0));
        EXPECT_EQ(quad->GetColors()[i], SgRGBA(1, 1, 1, 1));
        EXPECT_EQ(quad->GetTextures()[i], corners[i]);
    }
    const SgPropertyBundle* bundle = quad->GetPropertyBundle();
    const auto* alpha = bundle->Get<SgAlphaProperty>();
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetFlags(), 0xED);
    // Source alpha over inverse source alpha: ordinary alpha blending of the picture over what
    // lies beneath.
    EXPECT_TRUE(alpha->GetAlphaBlending());
    EXPECT_EQ(alpha->GetSrcBlendMode(), SgAlphaProperty::ALPHA_SRCALPHA);
    EXPECT_EQ(alpha->GetDestBlendMode(), SgAlphaProperty::ALPHA_INVSRCALPHA);
    const auto* colors = bundle->Get<SgVertexColorProperty>();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->GetSourceMode(), SgVertexColorProperty::SOURCE_EMISSIVE);
    EXPECT_EQ(colors->GetLightingMode(), SgVertexColorProperty::LIGHTING_E);
    const auto* texturing = bundle->Get<SgTexturingProperty>();
    ASSERT_NE(texturing, nullptr);
    const SgTexturingProperty::Map* base = texturing->GetMap(SgTexturingProperty::BASE_MAP);
    ASSERT_NE(base, nullptr);
    // The base map refers to the very texture passed in, not a copy of it.
    EXPECT_EQ(base->GetTexture(), texture.Get());
    EXPECT_EQ(base->GetClampMode(), SgTexturingProperty::CLAMP_S_CLAMP_T);
    EXPECT_EQ(base->GetFilterMode(), SgTexturingProperty::FILTER_BILERP);
}

TEST_F(UIDrawModuleTest, AQuadWithoutATextureHasNoBaseMapAndTheModuleEndsUIDrawing) {
    SgPointer<SgScreenPolygon> quad = UIDrawModule::CreateScreenQuad(nullptr);
    const auto* texturing = quad->GetPropertyBundle()->Get<SgTexturingProperty>();
    // Either form passes: no texturing property at all, or one without a base map.
    EXPECT_TRUE(texturing == nullptr || texturing->GetMap(SgTexturingProperty::BASE_MAP) == nullptr);
    // With no coordinates given, corner 0 takes (0, 1) and corner 2 takes (1, 0), so opposite
    // corners span the whole texture.
    EXPECT_EQ(quad->GetTextures()[0], SgTexCoord(0, 1));
    EXPECT_EQ(quad->GetTextures()[2], SgTexCoord(1, 0));
    // A push is left open on purpose so that Shutdown has a stack to empty.
    UIDraw::Push();
    UIDrawModule module;
    module.Shutdown();
    EXPECT_EQ(UIDraw::GetStackDepth(), 0);
}

}  // namespace

}  // namespace ui_draw_module_test
