/*
 * Checks rendered textures. Create asks the renderer only for power-of-two sides with a renderer
 * present. A texture the renderer refuses does not stay on the global texture list.
 */
#include "engine/geometry/image/SgRenderedTexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"

namespace sg_rendered_texture_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::RecordingRenderer;
using Calls = std::vector<std::string>;

class SgRenderedTextureTest : public EngineTest {};

// Counts the textures by walking the global list from its head through each next link.
std::uint32_t LiveTextures() {
    std::uint32_t count = 0;
    for (SgTexture* t = SgTexture::GetListHead(); t != nullptr; t = t->GetListNext()) {
        ++count;
    }
    return count;
}

TEST_F(SgRenderedTextureTest, PowerOfTwoSidesAreAskedForOthersAreNot) {
    const SgPointer<RecordingRenderer> renderer = new RecordingRenderer("r");
    const SgTexture::FormatPreferences preferences{2, 0, 0};
    const SgPointer<SgRenderedTexture> texture = SgRenderedTexture::Create(256, 128, renderer, preferences);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 256u);
    EXPECT_EQ(texture->GetHeight(), 128u);
    EXPECT_EQ(texture->GetPreferences(), preferences);
    EXPECT_EQ(renderer->GetCalls(), (Calls{"r rendered"}));
    EXPECT_EQ(renderer->GetSubjects().back(), texture.Get());

    renderer->ClearCalls();
    struct Case {
        std::uint32_t width, height;
    };
    // 0 and 96 are no powers of two and 300 is none either, so each size is refused before the
    // renderer is asked.
    for (const Case c : {Case{0, 128}, Case{300, 128}, Case{256, 0}, Case{256, 96}}) {
        EXPECT_FALSE(SgRenderedTexture::Create(c.width, c.height, renderer, preferences))
            << c.width << " x " << c.height;
    }
    EXPECT_FALSE(SgRenderedTexture::Create(256, 128, nullptr, preferences));
    EXPECT_TRUE(renderer->GetCalls().empty());
}

// The renderer gets the request and refuses it. The live texture count is unchanged afterwards, so
// the new texture left the global list.
TEST_F(SgRenderedTextureTest, ARefusingRendererReleasesTheTexture) {
    const SgPointer<RecordingRenderer> renderer = new RecordingRenderer("r", {.renderedTextures = false});
    const std::uint32_t textures = LiveTextures();
    EXPECT_FALSE(SgRenderedTexture::Create(512, 512, renderer, {}));
    EXPECT_EQ(renderer->GetCalls(), (Calls{"r rendered"}));
    EXPECT_EQ(LiveTextures(), textures);
}

}  // namespace

}  // namespace sg_rendered_texture_test
