/*
 * Checks the list that SgRenderer keeps of every live renderer: constructing one raises the count,
 * dropping its last SgPointer removes it, and the static Broadcast calls visit the listed
 * renderers in list order. RecordingRenderer gives the renderer interface empty bodies, except for
 * the purge and precache calls, which append "<name> <call>" to a log that all instances share.
 * The log's order therefore shows both the call order and the renderer order. A last test reads
 * defaults that the base class supplies.
 */
#include "engine/core/scene/SgRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "tests/support/EngineTest.h"

namespace sg_renderer_test {

namespace {

using halvorn::test::EngineTest;

// Records what the list broadcasts to it.
class RecordingRenderer : public SgRenderer {
public:
    // All renderers in one test share the same log, so the order of broadcasts across renderers is
    // kept. The default precaches is true, so only a renderer built with false refuses.
    RecordingRenderer(std::vector<std::string>* log, std::string name, bool precaches = true)
        : log_(log), name_(std::move(name)), precaches_(precaches) {}

    const char* GetDriverDescription() const override { return "recording"; }
    std::uint32_t GetFlags() const override { return 0; }
    std::uint32_t GetWidth() const override { return 0; }
    std::uint32_t GetHeight() const override { return 0; }
    void DisplayFrame() override {}
    void ClearBuffer(const Rect*, std::uint32_t) override {}
    bool SetRenderTarget(SgRenderedTexture*) override { return false; }
    SgPixelData* TakeScreenShot(const Rect*) override { return nullptr; }
    void SetBackgroundColor(float, float, float) override {}
    // The stored flag is returned so that one renderer in the list can refuse and end the
    // broadcast.
    bool PrecacheSourceTexture(SgSourceTexture*) override {
        log_->push_back(name_ + " precache");
        return precaches_;
    }
    bool CreateRenderedTextureData(SgRenderedTexture*) override { return false; }
    void PurgeTextureRendererData(SgTexture*) override { log_->push_back(name_ + " texture"); }
    bool PurgeAllTextures() override { return true; }
    void PurgeGeometryData(SgGeometryData*) override { log_->push_back(name_ + " geometry"); }
    void PurgeMaterial(SgMaterialProperty*) override { log_->push_back(name_ + " material"); }
    void PurgeEffectData(SgDynamicEffect*) override { log_->push_back(name_ + " effect"); }
    void SetCameraData(const SgVector3&, const SgVector3&, const SgVector3&, const SgVector3&, const SgViewFrustum&,
                       const Rect&) override {}
    void DrawTriShape(SgTriShapeData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawTriangles(SgTrianglesData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawTriStrip(SgTriStripData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawTriStrips(SgTriStripsData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawParticles(SgParticlesData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawLines(SgLinesData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawScreenPolygon(std::uint32_t, const SgVector3*, const SgTexCoord*, const SgRGBA*) override {}

private:
    std::vector<std::string>* log_;
    std::string name_;
    bool precaches_;
};

class SgRendererTest : public EngineTest {};

TEST_F(SgRendererTest, RenderersJoinTheListInOrderAndLeaveWhenDestroyed) {
    std::vector<std::string> log;
    // The fixture or other code may already hold renderers, so every count is taken relative to
    // this one.
    const std::uint32_t before = SgRenderer::GetRendererCount();
    {
        SgPointer<SgRenderer> a = new RecordingRenderer(&log, "a");
        SgPointer<SgRenderer> b = new RecordingRenderer(&log, "b", false);
        SgPointer<SgRenderer> c = new RecordingRenderer(&log, "c");
        EXPECT_EQ(SgRenderer::GetRendererCount(), before + 3);
        // This drops b's only reference, which destroys b and takes it out of the list.
        b = nullptr;
        EXPECT_EQ(SgRenderer::GetRendererCount(), before + 2);
        // The list closes up around the removed middle entry: a links straight to c, and c is last
        // because it was made last.
        EXPECT_EQ(a->GetNextInList(), c.Get());
        EXPECT_EQ(c->GetNextInList(), nullptr);

        // Each broadcast visits every listed renderer before the next broadcast starts. A null
        // argument is enough here because the recorder never reads it.
        SgRenderer::BroadcastPurgeGeometryData(nullptr);
        SgRenderer::BroadcastPurgeMaterial(nullptr);
        SgRenderer::BroadcastPurgeEffectData(nullptr);
        SgRenderer::BroadcastPurgeTextureRendererData(nullptr);
        // Entries are grouped by broadcast, with a before c in each group, and b does not appear
        // at all.
        EXPECT_EQ(log, (std::vector<std::string>{"a geometry", "c geometry", "a material", "c material", "a effect",
                                                 "c effect", "a texture", "c texture"}));
    }
    // Leaving the scope releases a and c, so the count returns to its starting value.
    EXPECT_EQ(SgRenderer::GetRendererCount(), before);
}

TEST_F(SgRendererTest, PrecacheStopsAtTheFirstRendererThatCannot) {
    std::vector<std::string> log;
    SgPointer<SgRenderer> a = new RecordingRenderer(&log, "a");
    SgPointer<SgRenderer> b = new RecordingRenderer(&log, "b", false);
    SgPointer<SgRenderer> c = new RecordingRenderer(&log, "c");
    // The renderers are asked in creation order. b returns false, so the broadcast returns false
    // and c is never asked.
    EXPECT_FALSE(SgRenderer::BroadcastPrecacheSourceTexture(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"a precache", "b precache"}));
}

// The recorder overrides none of these, so the values come from SgRenderer itself. Mirror
// projection cannot be turned on, and the W-buffer accepts only being turned off.
TEST_F(SgRendererTest, BaseDefaults) {
    std::vector<std::string> log;
    SgPointer<SgRenderer> r = new RecordingRenderer(&log, "r");
    EXPECT_FALSE(r->GetMirrorProjection());
    EXPECT_FALSE(r->SetMirrorProjection(true));
    EXPECT_TRUE(r->UseWBuffer(false));
    EXPECT_FALSE(r->UseWBuffer(true));
    EXPECT_EQ(r->GetMaxFogValue(), 1.0f);
    SgViewerStrings lines;
    r->AddViewerStrings(lines);
    // The last line that AddViewerStrings appends is the base class header.
    EXPECT_EQ(lines.back(), "--- SgRenderer ---");
}

}  // namespace

}  // namespace sg_renderer_test
