/*
 * Tests how the DX8 texture pipeline manager turns texturing maps, alpha properties and texture
 * effects into passes of texture stages, using a scripted fake Direct3D 8 device. Each test builds
 * a renderer whose caps fix the number of texture stages, then builds a property bundle and effect
 * state from a TexturingSetup. It either reads the passes, stages and blends back from the default
 * pass configuration as compact strings, or replays the fake device's call log to recover the
 * device state at each draw. FakeTextureSource hands out device textures on first request, so
 * bindings can be matched by tag. MakeRenderer must run before anything touches Pipeline() or
 * source_, and SetupDraw comes before FirstPass and NextPass.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgRendererSpecificProperty.h"
#include "engine/core/properties/SgTextureEffect.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/dx8/SgDX8DefaultPassConfiguration.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8TexturePass.h"
#include "engine/dx8/SgDX8TexturePipelineManager.h"
#include "engine/dx8/SgDX8TextureStage.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "platform/d3d8/D3D8Defaults.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "tests/support/EngineTest.h"

namespace sg_dx8_texture_pipeline_test {

namespace {

using namespace platform::d3d8;
namespace fake = platform::d3d8::fake;
using Map = SgTexturingProperty::Map;

// Stands in for the texture manager: every engine texture gets a device texture made on the fake
// device the first time it is asked for (one level unless listed in `mipmapped`).
class FakeTextureSource : public SgDX8TextureSource {
public:
    // The device is borrowed, not owned; every texture this source creates is made on it.
    explicit FakeTextureSource(IDirect3DDevice8* device) : device_(device) {}
    // Releases the one reference held for each created texture; both TearDown and MakeRenderer
    // reset the source before the renderer, so these releases come before the fake counts live
    // objects.
    ~FakeTextureSource() override {
        for (auto& [texture, d3d] : textures_)
            d3d->Release();
    }
    // `hasMipLevels` is set before the null and missing checks, so it is reported even when no
    // texture comes back. `created` is true only on the call that makes the texture. Example: the
    // first request for a texture listed in `mipmapped` creates a 4x4, 3-level texture and sets
    // created; a second request returns the same pointer with created false.
    IDirect3DBaseTexture8* GetD3DTexture(SgTexture* texture, bool& created, bool& hasMipLevels) override {
        created = false;
        hasMipLevels = mipmapped.count(texture) != 0;
        // Missing textures are never created, so TagOf reports "#0" for them.
        if (texture == nullptr || missing.count(texture) != 0)
            return nullptr;
        auto it = textures_.find(texture);
        if (it == textures_.end()) {
            IDirect3DTexture8* d3d = nullptr;
            // Three levels against one lets the filter test tell a mip-mapped texture from a
            // one-level one.
            device_->CreateTexture(4, 4, hasMipLevels ? 3 : 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &d3d);
            it = textures_.emplace(texture, d3d).first;
            created = true;
        }
        return it->second;
    }
    // Textures the source cannot place get one fixed kind and all others another, so the pipeline
    // can tell them apart without a device texture.
    std::uint32_t GetFormatKind(SgTexture* texture) override {
        return texture == nullptr || missing.count(texture) != 0 ? 14u : 2u;
    }
    // Gives the same "#tag" text the fake writes for a SetTexture call, so a binding replayed from
    // the log can be compared directly. A texture never created gives "#0", the text for nothing
    // bound.
    std::string TagOf(SgTexture* texture) const {
        auto it = textures_.find(texture);
        return it == textures_.end() ? "#0" : "#" + std::to_string(it->second->GetTag());
    }
    // Used as sets: only a key's presence is read, and the stored value is ignored.
    std::map<SgTexture*, int> mipmapped;
    std::map<SgTexture*, int> missing;

private:
    IDirect3DDevice8* device_;
    // Keyed by engine texture, so each texture maps to at most one device texture for the life of
    // this source.
    std::map<SgTexture*, IDirect3DTexture8*> textures_;
};

// One texturing setup: the maps present, the apply mode, the effects and the object's alpha.
struct TexturingSetup {
    // Defaults to true, so an empty setup `{}` means a base map alone.
    bool base = true;
    bool dark = false;
    bool detail = false;
    bool gloss = false;
    bool glow = false;
    bool bump = false;
    // Each decal goes into the next DECAL_MAP slot, starting at DECAL_MAP itself.
    int decals = 0;
    // With the default 2 the base stage modulates texture and diffuse, 4(2,0); the "replace" case
    // sets 0 and gets select arg 1, 2(2,0).
    std::uint32_t applyMode = 2;
    // Each count adds that many effects of its kind; the clipped variants have their clipping
    // plane enabled.
    int lights = 0;
    int clippedLights = 0;
    int shadows = 0;
    int clippedShadows = 0;
    bool environment = false;
    bool fog = false;
    // Either flag adds an alpha property with test reference 77, which shows up as "test>77" in
    // blend descriptions.
    bool alphaTest = false;
    bool alphaBlend = false;
};

// Keeps the renderer, the texture source and every object a setup creates alive until TearDown, so
// stages can be checked by pointer after a draw.
class SgDX8TexturePipelineTest : public halvorn::test::EngineTest {
protected:
    // Property defaults are created before EngineTest::SetUp. The fake is reset and selected as
    // backend before MakeRenderer, because renderer creation goes through the selected backend.
    void SetUp() override {
        SgProperty::CreateDefaults();
        EngineTest::SetUp();
        fake::ResetFake();
        platform::d3d8::SelectBackend(&fake::FakeBackend());
        // Eight stages and no extra op caps serve tests that do not call MakeRenderer themselves.
        MakeRenderer(8, 0);
    }
    // Drops the test's references first (bundle, state, effects), then the source's device
    // textures, the renderer and the textures. Only then is the backend deselected and the
    // live-object count checked, so anything still held makes the test fail.
    void TearDown() override {
        bundle_ = nullptr;
        state_ = nullptr;
        effects_.clear();
        source_.reset();
        renderer_ = nullptr;
        textures_.clear();
        platform::d3d8::SelectBackend(nullptr);
        EXPECT_EQ(fake::LiveObjectCount(), 0) << "device-layer objects left alive";
        EngineTest::TearDown();
    }
    // Each call builds a fresh renderer from caps written into the fake's first adapter. The old
    // source is reset before the old renderer, because its textures were made on that renderer's
    // device.
    void MakeRenderer(std::uint32_t stages, std::uint32_t extraOpCaps, bool independentUV = true) {
        source_.reset();
        renderer_ = nullptr;
        // The log then holds only the new device's calls, from its default state on.
        fake::Log().clear();
        D3DCAPS8& caps = fake::Script().adapters[0].halCaps;
        caps.MaxTextureBlendStages = stages;
        caps.MaxSimultaneousTextures = stages;
        // The test's extra op-cap bits are OR-ed onto a fixed base mask.
        caps.TextureOpCaps = 0x3FFF | extraOpCaps;
        // Clearing independent UV addressing is what makes address V follow address U in the last
        // filter case.
        if (!independentUV)
            caps.TextureAddressCaps &= ~D3DPTADDRESSCAPS_INDEPENDENTUV;
        SgDX8Renderer::CreateResult made = SgDX8Renderer::Create({.width = 800, .height = 600});
        // On failure ASSERT_TRUE returns from this helper only, leaving renderer_ null; the
        // calling test then stops on its own fatal failure.
        ASSERT_TRUE(made) << made.failure;
        renderer_ = made.renderer;
        // Camera at the origin looking down +z with y up; the near plane is at 1 and the far plane
        // at 101, so shapes at z = 5 are in view.
        renderer_->SetCameraData(SgVector3(0, 0, 0), SgVector3(0, 0, 1), SgVector3(0, 1, 0), SgVector3(1, 0, 0),
                                 SgViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 101.0f}, SgRenderer::Rect{});
        source_ = std::make_unique<FakeTextureSource>(renderer_->GetDevice());
        // Stages resolve engine textures through the fake source from here on; a new renderer
        // needs a new source.
        Pipeline().SetTextureSource(source_.get());
    }
    // Valid only after a successful MakeRenderer.
    SgDX8TexturePipelineManager& Pipeline() { return *renderer_->GetTexturePipeline(); }

    // A named texture; names come back in the stage descriptions.
    SgTexture* Texture(const std::string& name) {
        // textures_ holds a reference for the whole test, so the raw pointer stays valid as a key
        // in names_ and in the source's maps.
        SgPointer<SgSourceTexture> texture = new SgSourceTexture;
        names_[texture.Get()] = name;
        textures_.push_back(texture.Get());
        return texture.Get();
    }
    // Both axes wrap and the filter is bilinear; the coordinate set is 0 unless given.
    static std::unique_ptr<Map> MapOf(SgTexture* texture, std::uint32_t set = 0) {
        return std::make_unique<Map>(texture, set, SgTexturingProperty::WRAP_S_WRAP_T,
                                     SgTexturingProperty::FILTER_BILERP);
    }
    // Each effect gets its own named texture and the plane with normal (0, 0, 1) and constant 5.
    // ComputeWorldTransform brings the world data up to date with the model settings just made.
    SgPointer<SgTextureEffect> Effect(const std::string& name, std::uint32_t mode, bool clipped) {
        SgPointer<SgTextureEffect> effect = new SgTextureEffect;
        effect->SetTextureMode(mode);
        effect->SetTexture(Texture(name));
        effect->SetClippingPlaneEnable(clipped ? 1 : 0);
        effect->SetModelClippingPlane(SgPlaneEq({0, 0, 1}, 5));
        effect->ComputeWorldTransform();
        effects_.push_back(effect);
        return effect;
    }

    // The property bundle and effect state of a setup.
    void Build(const TexturingSetup& s) {
        // Each call replaces the bundle and effect state, so a second Build in one test drops the
        // first setup. The new effect state is also what makes the pipeline gather effects again.
        bundle_ = new SgPropertyBundle;
        SgPointer<SgTexturingProperty> texturing = new SgTexturingProperty;
        texturing->SetApplyMode(s.applyMode);
        if (s.base)
            texturing->SetMap(SgTexturingProperty::BASE_MAP, MapOf(Texture("base")));
        if (s.dark)
            texturing->SetMap(SgTexturingProperty::DARK_MAP, MapOf(Texture("dark")));
        if (s.detail)
            texturing->SetMap(SgTexturingProperty::DETAIL_MAP, MapOf(Texture("detail")));
        if (s.gloss)
            texturing->SetMap(SgTexturingProperty::GLOSS_MAP, MapOf(Texture("gloss")));
        if (s.glow)
            texturing->SetMap(SgTexturingProperty::GLOW_MAP, MapOf(Texture("glow")));
        if (s.bump) {
            auto bump = std::make_unique<SgTexturingProperty::BumpMap>();
            bump->SetTexture(Texture("bump"));
            texturing->SetMap(SgTexturingProperty::BUMP_MAP, std::move(bump));
        }
        // Decal i goes into slot DECAL_MAP + i with texture "decal<i>".
        for (int i = 0; i < s.decals; ++i)
            texturing->SetMap(SgTexturingProperty::DECAL_MAP + i, MapOf(Texture("decal" + std::to_string(i))));
        bundle_->ApplyProperty(texturing.Get());
        if (s.alphaTest || s.alphaBlend) {
            SgPointer<SgAlphaProperty> alpha = new SgAlphaProperty;
            alpha->SetAlphaTesting(s.alphaTest);
            alpha->SetAlphaBlending(s.alphaBlend);
            alpha->SetTestRef(77);
            bundle_->ApplyProperty(alpha.Get());
        }
        // Effects are added in a fixed order: lights, clipped lights, shadows, clipped shadows,
        // environment, fog.
        state_ = new SgEffectState;
        for (int i = 0; i < s.lights; ++i)
            state_->AddEffect(Effect("light" + std::to_string(i), SgTextureEffect::PROJECTED_LIGHT, false));
        for (int i = 0; i < s.clippedLights; ++i)
            state_->AddEffect(Effect("clight" + std::to_string(i), SgTextureEffect::PROJECTED_LIGHT, true));
        for (int i = 0; i < s.shadows; ++i)
            state_->AddEffect(Effect("shadow" + std::to_string(i), SgTextureEffect::PROJECTED_SHADOW, false));
        for (int i = 0; i < s.clippedShadows; ++i)
            state_->AddEffect(Effect("cshadow" + std::to_string(i), SgTextureEffect::PROJECTED_SHADOW, true));
        if (s.environment)
            state_->AddEffect(Effect("env", SgTextureEffect::ENVIRONMENT_MAP, false));
        if (s.fog)
            state_->AddEffect(Effect("fog", SgTextureEffect::FOG_MAP, false));
    }
    // The coordinate-set count defaults to 1; the clamping test passes 2.
    SgDX8DrawContext Context(std::uint32_t sets = 1) const { return {bundle_.Get(), state_.Get(), true, sets}; }

    // "name colourop(arg1,arg2)/alphaop(arg1,arg2)"; clip stages carry the clip texture ("clip"),
    // the default stage none ("-").
    std::string Describe(const SgDX8TextureStage& stage) {
        // "-" marks a stage with no texture. The clip texture is checked before the name table
        // because it is not one of the test's named textures.
        std::string name = "-";
        if (stage.GetTexture() == Pipeline().GetDefaultConfiguration().GetClipTexture())
            name = "clip";
        else if (stage.GetTexture() != nullptr)
            name = names_[stage.GetTexture()];
        auto op = [](std::uint32_t o, std::uint32_t a, std::uint32_t b) {
            return std::to_string(o) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
        };
        return name + " " + op(stage.colorOp, stage.colorArg1, stage.colorArg2) + "/" +
               op(stage.alphaOp, stage.alphaArg1, stage.alphaArg2);
    }
    // Gives "none" for no blend and "off" when blending is disabled. Otherwise it names the source
    // and destination functions and adds the test reference when alpha testing is on, for example
    // "ALPHA_ZERO,ALPHA_SRCCOLOR test>77".
    static std::string DescribeBlend(const SgAlphaProperty* blend) {
        if (blend == nullptr)
            return "none";
        if (!blend->GetAlphaBlending())
            return "off";
        std::string text = std::string(SgAlphaProperty::kAlphaFunctionNames[blend->GetSrcBlendMode()]) + "," +
                           SgAlphaProperty::kAlphaFunctionNames[blend->GetDestBlendMode()];
        if (blend->GetAlphaTesting())
            text += " test>" + std::to_string(blend->GetTestRef());
        return text;
    }
    // Every pass as "[stage; stage] blend" (the first pass has no blend of its own).
    std::vector<std::string> Passes() {
        const SgDX8DefaultPassConfiguration& config = Pipeline().GetDefaultConfiguration();
        std::vector<std::string> out;
        // Each pass becomes "[stage; stage]", and every pass after the first gets its blend
        // appended after a space.
        for (std::uint32_t p = 0; p < config.GetPassCount(); ++p) {
            const SgDX8TexturePass& pass = config.GetPass(p);
            std::string text = "[";
            for (std::uint32_t i = 0; i < pass.GetStageCount(); ++i)
                text += (i != 0 ? "; " : "") + Describe(*pass.GetStage(i));
            text += "]";
            if (p != 0)
                text += " " + DescribeBlend(pass.GetBlend());
            out.push_back(text);
        }
        return out;
    }

    // Held only through SgPointer; setting it to null drops the test's reference.
    SgPointer<SgDX8Renderer> renderer_;
    std::unique_ptr<FakeTextureSource> source_;
    // Raw texture pointers mapped to the names Describe prints; textures_ keeps these pointers
    // alive.
    std::map<SgTexture*, std::string> names_;
    std::vector<SgPointer<SgTexture>> textures_;
    std::vector<SgPointer<SgTextureEffect>> effects_;
    SgPointer<SgPropertyBundle> bundle_;
    SgPointer<SgEffectState> state_;
};

// Operations: 1 disable, 2 select arg 1, 3 select arg 2, 4 modulate, 5 modulate 2x, 7 add,
// 13 blend texture alpha, 23 bump with luminance. Arguments: 0 diffuse, 1 current, 2 texture.
// Worked out by hand from the kind table: a first stage that does not use the diffuse colour
// selects its texture; a first stage without texture selects the diffuse colour; a following stage
// takes the following operations of its kind.
TEST_F(SgDX8TexturePipelineTest, SetupsAndStageLimitsGiveTheirPassesStagesAndBlends) {
    // Shared strings for the base stage, a first stage that modulates with diffuse, and the detail
    // stage, which modulates 2x with the current colour and passes alpha through with operation 1
    // (disable).
    const std::string base = "base 4(2,0)/4(2,0)";
    const std::string detail = "detail 5(2,1)/1(2,1)";
    struct Case {
        const char* name;
        TexturingSetup setup;
        std::uint32_t stages;
        std::vector<std::string> passes;
        // The word FirstPass must return. In this table it is kManyPlainPasses for every case with
        // three or more passes and 0 for the rest.
        std::uint32_t firstWord;
    };
    // Example, "base+detail+dark, 2 stages": base and detail fill both stages, so dark opens a
    // second pass. There it is a first stage with no diffuse, so it selects its texture, 2(2,0),
    // and is blended ZERO,SRCCOLOR, multiplying the frame by the dark map. With 4 stages, dark
    // fits as a third stage modulating the current colour, 4(2,1), and one pass is enough.
    const Case cases[] = {
        {"base only", {}, 2, {base}, 0},
        {"base only, replace", {.applyMode = 0}, 8, {"[base 2(2,0)/2(2,0)]"}, 0},
        {"no base texture", {.base = false}, 4, {"[- 3(2,0)/3(2,0)]"}, 0},
        {"base+detail+dark, 2 stages",
         {.dark = true, .detail = true},
         2,
         {"[" + base + "; " + detail + "]", "[dark 2(2,0)/2(2,0)] ALPHA_ZERO,ALPHA_SRCCOLOR"},
         0},
        {"base+detail+dark, 4 stages",
         {.dark = true, .detail = true},
         4,
         {"[" + base + "; " + detail + "; dark 4(2,1)/4(2,1)]"},
         0},
        {"dark without base", {.base = false, .dark = true}, 2, {"[dark 4(2,0)/4(2,0)]"}, 0},
        {"two decals",
         {.decals = 2},
         8,
         {"[" + base + "]", "[decal0 4(2,0)/4(2,0)] ALPHA_SRCALPHA,ALPHA_INVSRCALPHA",
          "[decal1 4(2,0)/4(2,0)] ALPHA_SRCALPHA,ALPHA_INVSRCALPHA"},
         SgDX8PassConfiguration::kManyPlainPasses},
        {"glow in the same pass", {.glow = true}, 2, {"[" + base + "; glow 7(2,1)/1(2,1)]"}, 0},
        {"glow in a pass of its own",
         {.detail = true, .glow = true},
         2,
         {"[" + base + "; " + detail + "]", "[glow 2(2,0)/2(2,0)] ALPHA_ONE,ALPHA_ONE"},
         0},
        {"all maps, 2 stages",
         {.dark = true, .detail = true, .glow = true, .decals = 1},
         2,
         {"[" + base + "; " + detail + "]", "[dark 2(2,0)/2(2,0)] ALPHA_ZERO,ALPHA_SRCCOLOR",
          "[decal0 4(2,0)/4(2,0)] ALPHA_SRCALPHA,ALPHA_INVSRCALPHA", "[glow 2(2,0)/2(2,0)] ALPHA_ONE,ALPHA_ONE"},
         SgDX8PassConfiguration::kManyPlainPasses},
        {"all maps, 8 stages",
         {.dark = true, .detail = true, .glow = true, .decals = 1},
         8,
         {"[" + base + "; " + detail + "; dark 4(2,1)/4(2,1)]",
          "[decal0 4(2,0)/4(2,0)] ALPHA_SRCALPHA,ALPHA_INVSRCALPHA", "[glow 2(2,0)/2(2,0)] ALPHA_ONE,ALPHA_ONE"},
         SgDX8PassConfiguration::kManyPlainPasses},
        {"projected light",
         {.lights = 1},
         8,
         {"[light0 2(2,0)/2(2,0)]", "[" + base + "] ALPHA_ZERO,ALPHA_SRCCOLOR"},
         0},
        {"two lights and dark, 2 stages",
         {.dark = true, .lights = 2},
         2,
         {"[dark 2(2,0)/2(2,0); light1 7(2,1)/1(2,1)]", "[light0 2(2,0)/2(2,0)] ALPHA_ONE,ALPHA_ONE",
          "[" + base + "] ALPHA_ZERO,ALPHA_SRCCOLOR"},
         SgDX8PassConfiguration::kManyPlainPasses},
        {"clipped light",
         {.clippedLights = 1},
         2,
         {"[clight0 2(2,0)/2(2,0); clip 4(2,1)/4(2,1)]", "[" + base + "] ALPHA_ZERO,ALPHA_SRCCOLOR"},
         0},
        {"clipped light, 4 stages, dark and a plain light",
         {.dark = true, .lights = 1, .clippedLights = 1},
         4,
         {"[clight0 2(2,0)/2(2,0); clip 4(2,1)/4(2,1); dark 4(2,1)/4(2,1); light0 7(2,1)/1(2,1)]",
          "[" + base + "] ALPHA_ZERO,ALPHA_SRCCOLOR"},
         0},
        {"shadow", {.shadows = 1}, 2, {"[" + base + "]", "[shadow0 2(2,0)/2(2,0)] ALPHA_ZERO,ALPHA_SRCCOLOR"}, 0},
        {"shadow after a decal shares no pass",
         {.decals = 1, .shadows = 1},
         8,
         {"[" + base + "]", "[decal0 4(2,0)/4(2,0)] ALPHA_SRCALPHA,ALPHA_INVSRCALPHA",
          "[shadow0 2(2,0)/2(2,0)] ALPHA_ZERO,ALPHA_SRCCOLOR"},
         SgDX8PassConfiguration::kManyPlainPasses},
        {"shadows on an alpha-tested object",
         {.shadows = 2, .alphaTest = true},
         2,
         {"[" + base + "]", "[" + base + "; shadow1 2(2,1)/3(2,1)] ALPHA_ZERO,ALPHA_SRCCOLOR test>77",
          "[" + base + "; shadow0 2(2,1)/3(2,1)] ALPHA_ZERO,ALPHA_SRCCOLOR test>77"},
         SgDX8PassConfiguration::kManyPlainPasses},
        {"shadow on an alpha-blended object",
         {.shadows = 1, .alphaBlend = true},
         4,
         {"[base 4(2,0)/2(2,0)]", "[base 4(2,0)/2(2,0); shadow0 4(2,1)/3(2,1)] ALPHA_SRCALPHA,ALPHA_INVSRCALPHA"},
         0},
        {"clipped shadow",
         {.clippedShadows = 1},
         2,
         {"[" + base + "]", "[cshadow0 2(2,0)/2(2,0); clip 7(2,1)/1(2,1)] ALPHA_ZERO,ALPHA_SRCCOLOR"},
         0},
        {"environment after the base", {.environment = true}, 2, {"[" + base + "; env 7(2,1)/1(2,1)]"}, 0},
        {"environment, bump and gloss, 2 stages drop the gloss",
         {.gloss = true, .bump = true, .environment = true},
         2,
         {"[" + base + "]", "[bump 23(2,1)/1(2,1); env 2(2,1)/1(2,1)] ALPHA_ONE,ALPHA_ONE"},
         0},
        {"environment, bump and gloss, 4 stages",
         {.gloss = true, .bump = true, .environment = true},
         4,
         {"[" + base + "]", "[bump 23(2,1)/1(2,1); env 2(2,1)/1(2,1); gloss 4(2,1)/4(2,1)] ALPHA_ONE,ALPHA_ONE"},
         0},
        {"environment and gloss",
         {.gloss = true, .environment = true},
         8,
         {"[" + base + "]", "[env 2(2,0)/2(2,0); gloss 4(2,1)/4(2,1)] ALPHA_ONE,ALPHA_ONE"},
         0},
        {"fog map", {.fog = true}, 8, {"[" + base + "]", "[fog 2(2,0)/2(2,0)] ALPHA_SRCALPHA,ALPHA_INVSRCALPHA"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new renderer per case gives each case its stage count, a fresh device and a fresh log;
        // the extra op-cap bit is the same for every case.
        MakeRenderer(c.stages, 0x400000);
        Build(c.setup);
        std::vector<std::string> expected = c.passes;
        // Single-pass expectations written without brackets are wrapped, so {base} becomes "[base
        // 4(2,0)/4(2,0)]". Cases whose one string already starts with '[' are left unchanged.
        if (expected.size() == 1 && expected[0][0] != '[')
            expected[0] = "[" + expected[0] + "]";
        // SetupDraw must come first; FirstPass then builds the passes that Passes() reads.
        Pipeline().SetupDraw(Context());
        EXPECT_EQ(Pipeline().FirstPass(Context()), c.firstWord);
        EXPECT_EQ(Passes(), expected);
        // Applying walks every pass and then reports none left.
        for (std::uint32_t p = 0; p < expected.size(); ++p)
            EXPECT_EQ(Pipeline().NextPass(Context()) & SgDX8PassConfiguration::kPassesLeftMask,
                      expected.size() - 1 - p);
        // Once every pass is consumed, the whole word is 0, not only the count.
        EXPECT_EQ(Pipeline().NextPass(Context()), 0u);
    }
}

// Through the draw path: base and detail with a dark map on a two-stage device draw the shape
// twice; the second pass binds the dark map alone, disables stage 1 and is blended ZERO, SRCCOLOR.
TEST_F(SgDX8TexturePipelineTest, TwoPassDrawBindsEachPassAndBlendsTheSecond) {
    // Two stages force base and detail into pass 1 and dark into pass 2.
    MakeRenderer(2, 0);
    Build({.dark = true, .detail = true});
    // One triangle at z = 5, inside the frustum set by MakeRenderer, so it is drawn.
    auto vertices = std::make_unique<SgVector3[]>(3);
    vertices[0] = SgVector3(0, 0, 5), vertices[1] = SgVector3(1, 0, 5), vertices[2] = SgVector3(0, 1, 5);
    // One texture coordinate set, matching the count of 1 passed after it.
    auto uv = std::make_unique<SgTexCoord[]>(3);
    auto list = std::make_unique<std::uint16_t[]>(3);
    list[0] = 0, list[1] = 1, list[2] = 2;
    SgPointer<SgTriShapeData> shape(
        new SgTriShapeData(3, std::move(vertices), nullptr, nullptr, std::move(uv), 1, std::move(list)));
    // Property and effect state go to the renderer before the frame, so the draw sets up its
    // passes from them.
    renderer_->SetPropertyState(bundle_.Get());
    renderer_->SetEffectState(state_.Get());
    renderer_->BeginFrame(nullptr);
    renderer_->DrawTriShape(shape.Get(), nullptr, SgXform(), SgSphereBound());
    renderer_->EndFrame();

    auto* texturing = bundle_->Get<SgTexturingProperty>();
    // Maps a texturing slot to the tag its bound texture shows in the log.
    const auto tag = [&](std::uint32_t slot) { return source_->TagOf(texturing->GetMap(slot)->GetTexture()); };
    // The device's state at each draw, replayed from the log of this device (which started from
    // the default tables): texture bindings, stage states 1-3 of stages 0 and 1, blend states.
    std::map<std::string, std::string> state;
    // MakeRenderer cleared the log before creating the device, so replay must start from the
    // device defaults. Types 1 to 6 are the colour and alpha operations and arguments.
    for (std::uint32_t stage = 0; stage < 2; ++stage) {
        state["tex" + std::to_string(stage)] = "#0";
        for (std::uint32_t type = 1; type <= 6; ++type)
            state[std::to_string(stage) + "." + std::to_string(type)] =
                std::to_string(DefaultTextureStageState(stage, type));
    }
    // These are D3D8's source blend, destination blend and alpha-blend-enable render states.
    for (std::uint32_t rs : {19u, 20u, 27u})
        state["rs" + std::to_string(rs)] = std::to_string(DefaultRenderState(rs));
    std::vector<std::map<std::string, std::string>> atDraw;
    // Each state-setting line updates the running state, and each indexed draw records a snapshot
    // of it; lines for other stages or states are ignored.
    for (const std::string& line : fake::Log()) {
        unsigned a = 0, b = 0, c = 0;
        char text[32] = {};
        if (std::sscanf(line.c_str(), "SetTextureStageState(%u, %u, %u)", &a, &b, &c) == 3) {
            if (a < 2 && b >= 1 && b <= 6)
                state[std::to_string(a) + "." + std::to_string(b)] = std::to_string(c);
        } else if (std::sscanf(line.c_str(), "SetRenderState(%u, %u)", &a, &b) == 2) {
            if (state.count("rs" + std::to_string(a)) != 0)
                state["rs" + std::to_string(a)] = std::to_string(b);
        } else if (std::sscanf(line.c_str(), "SetTexture(%u, %31[^)])", &a, text) == 2) {
            if (a < 2)
                state["tex" + std::to_string(a)] = text;
        } else if (line.rfind("DrawIndexedPrimitive(", 0) == 0) {
            atDraw.push_back(state);
        }
    }
    // Two draws, one for each pass.
    ASSERT_EQ(atDraw.size(), 2u);
    // Pass 1: base modulated with the diffuse colour, detail modulated 2x with alpha disabled;
    // drawn with the object's own alpha (blending off).
    const std::map<std::string, std::string> first = {{"tex0", tag(SgTexturingProperty::BASE_MAP)},
                                                      {"tex1", tag(SgTexturingProperty::DETAIL_MAP)},
                                                      {"0.1", "4"},
                                                      {"0.2", "2"},
                                                      {"0.3", "0"},
                                                      {"0.4", "4"},
                                                      {"0.5", "2"},
                                                      {"0.6", "0"},
                                                      {"1.1", "5"},
                                                      {"1.2", "2"},
                                                      {"1.3", "1"},
                                                      {"1.4", "1"},
                                                      {"1.5", "2"},
                                                      {"1.6", "1"},
                                                      {"rs27", "0"}};
    // Blending is off for the first pass (rs27 is 0), so its blend factors are not part of the
    // expectation.
    atDraw[0].erase("rs19");
    atDraw[0].erase("rs20");
    EXPECT_EQ(atDraw[0], first);
    // Pass 2: the dark map alone (stage 1 disabled), blended ZERO (1), SRCCOLOR (3).
    const std::map<std::string, std::string> second = {{"tex0", tag(SgTexturingProperty::DARK_MAP)},
                                                       {"tex1", "#0"},
                                                       {"0.1", "2"},
                                                       {"0.2", "2"},
                                                       {"0.3", "0"},
                                                       {"0.4", "2"},
                                                       {"0.5", "2"},
                                                       {"0.6", "0"},
                                                       {"1.1", "1"},
                                                       {"1.2", "2"},
                                                       {"1.3", "1"},
                                                       {"1.4", "1"},
                                                       {"1.5", "2"},
                                                       {"1.6", "1"},
                                                       {"rs19", "1"},
                                                       {"rs20", "3"},
                                                       {"rs27", "1"}};
    EXPECT_EQ(atDraw[1], second);
}

// A stage reaches the device through the shadow filter: the filters of a one-level texture drop
// their mip-map part, address V follows address U without independent addressing, a texture
// transform is set unfiltered, and applying the same stage again sends only the transform.
TEST_F(SgDX8TexturePipelineTest, StageFiltersAddressingAndTransformReachTheDevice) {
    // Filter modes are the engine's values; the expected string holds D3D values in the order
    // given below.
    struct Case {
        std::uint32_t filterMode;
        bool mipmapped;
        bool independentUV;
        std::string expected;  // magnification, minification, mip filter, address U, address V
    };
    const Case cases[] = {
        {2, true, true, "2 2 2 1 3"},                                   // trilinear keeps its mip filter
        {2, false, true, "2 2 0 1 3"},                                  // one level: bilinear
        {5, false, true, "2 2 0 1 3"}, {3, false, true, "1 1 0 1 3"},   // one level: nearest
        {4, false, true, "1 1 0 1 3"}, {1, false, false, "2 2 0 1 1"},  // address V = address U
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filterMode);
        MakeRenderer(4, 0, c.independentUV);
        SgTexture* texture = Texture("t");
        if (c.mipmapped)
            source_->mipmapped[texture] = 1;
        // Stage index 2 keeps the stage away from the defaults of stage 0, and its transform is
        // D3D's stage-2 texture transform, logged as SetTransform(18.
        SgDX8TextureStage stage;
        stage.SetTexture(texture);
        stage.stageIndex = 2;
        stage.SetFilterMode(c.filterMode);
        // S wraps and T clamps, which appear as address U 1 and address V 3 unless V has to follow
        // U.
        stage.SetClampMode(SgTexturingProperty::WRAP_S_CLAMP_T);
        stage.transformFlags = D3DTTFF_COUNT2;
        stage.texCoordIndex = D3DTSS_TCI_CAMERASPACEPOSITION;
        // Cleared so that only this Apply's device calls are counted.
        fake::Log().clear();
        stage.Apply(Pipeline());
        // Values are read back from the renderer's render-state cache, not from the log.
        const SgDX8RenderState& state = *renderer_->GetRenderStateCache();
        std::string got;
        for (auto type : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER, D3DTSS_ADDRESSU, D3DTSS_ADDRESSV})
            got += (got.empty() ? "" : " ") + std::to_string(state.GetTextureStageState(2, type));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(state.GetTextureStageState(2, D3DTSS_TEXCOORDINDEX), D3DTSS_TCI_CAMERASPACEPOSITION);
        EXPECT_EQ(state.GetTextureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS), D3DTTFF_COUNT2);
        // The texture transform is sent once, even though the transform flags pass through the
        // filter.
        EXPECT_EQ(fake::LogLines("SetTransform(18").size(), 1u);
        fake::Log().clear();
        // A second Apply of an unchanged stage sends only the transform. Every state and the
        // texture binding are filtered out, so the log holds exactly one line.
        stage.Apply(Pipeline());
        EXPECT_EQ(fake::Log().size(), 1u);
        EXPECT_EQ(fake::LogLines("SetTransform(18").size(), 1u);
    }
    // A texture the texture manager cannot place leaves the stage unbound, its operations sent.
    SgTexture* missing = Texture("missing");
    source_->missing[missing] = 1;
    SgDX8TextureStage stage;
    stage.SetTexture(missing);
    stage.colorOp = D3DTOP_MODULATE;
    stage.Apply(Pipeline());
    EXPECT_EQ(renderer_->GetRenderStateCache()->GetTextureStageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
    // Either no stage-0 binding was logged at all, or the last one bound nothing.
    EXPECT_TRUE(fake::LogLines("SetTexture(0, #").empty() ||
                fake::LogLines("SetTexture(0, #").back() == "SetTexture(0, #0)");
}

// Generated coordinates: for a camera-space point p the texture matrix gives, as the row vector
// (p, 1) times the matrix, the effect's projection of the world point x = L + p.x r + p.y u + p.z d;
// a clip stage's first coordinate is n . x - c + 0.5, with the plane reversed for shadows.
TEST_F(SgDX8TexturePipelineTest, GeneratedCoordinatesProjectTheWorldPointAndClipByThePlane) {
    // Camera location L with right r, up u and direction d. SetCameraData takes location,
    // direction, up, right, so a camera-space point p is the world point L + p.x r + p.y u + p.z
    // d.
    const SgVector3 L(10, -2, 3), r(0, 1, 0), u(0, 0, 1), d(1, 0, 0);
    renderer_->SetCameraData(L, d, u, r, SgViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 101.0f}, SgRenderer::Rect{});
    Build({.clippedLights = 1, .clippedShadows = 1});
    auto* light = static_cast<SgTextureEffect*>(state_->GetProjectedLights()[0].Get());
    auto* shadow = static_cast<SgTextureEffect*>(state_->GetProjectedShadows()[0].Get());
    // The rows of the projection give the expected coordinates: (2,0,1) gives 2x.x + x.z, (0,3,0)
    // gives 3x.y, and (1,1,1) gives the sum, each plus the translation below.
    const SgMatrix3x3 projection(2, 0, 1, 0, 3, 0, 1, 1, 1);
    light->SetModelProjectionMatrix(projection);
    light->SetModelProjectionTranslation(SgVector3(0.5f, 0.25f, -1));
    // Recomputed after the model projection changes, so the world projection used by SetupDraw is
    // current.
    light->ComputeWorldTransform();
    Pipeline().SetupDraw(Context());
    Pipeline().FirstPass(Context());
    const SgDX8DefaultPassConfiguration& config = Pipeline().GetDefaultConfiguration();
    // As in the "clipped light" case, a clipped light is the first stage of pass 0 and its clip
    // stage comes right after it.
    const SgDX8TextureStage& lightStage = *config.GetPass(0).GetStage(0);
    const SgDX8TextureStage& clip = *config.GetPass(0).GetStage(1);
    ASSERT_EQ(lightStage.GetTexture(), light->GetTexture());
    EXPECT_EQ(lightStage.texCoordIndex, D3DTSS_TCI_CAMERASPACEPOSITION);
    EXPECT_EQ(lightStage.transformFlags, D3DTTFF_COUNT2);
    // Find the shadow's clip stage: the stage after the shadow in its pass.
    const SgDX8TextureStage* shadowClip = nullptr;
    // The shadow lands in a later pass; the stage after it there is its clip stage.
    for (std::uint32_t p = 0; p < config.GetPassCount(); ++p)
        if (config.GetPass(p).GetStage(0) != nullptr &&
            config.GetPass(p).GetStage(0)->GetTexture() == shadow->GetTexture())
            shadowClip = config.GetPass(p).GetStage(1);
    ASSERT_NE(shadowClip, nullptr);

    // Treats p as the row vector (p, 1): column `column` of the product uses rows 0 to 2 for p and
    // row 3 as the translation.
    const auto apply = [](const D3DMATRIX& m, const SgVector3& p, int column) {
        return p.x * m.m[0][column] + p.y * m.m[1][column] + p.z * m.m[2][column] + m.m[3][column];
    };
    // Worked numbers for p = (0,0,0), so x = L = (10,-2,3): light 23.5, -5.75 and 10; light clip 3
    // - 5 + 0.5 = -1.5; shadow clip -3 + 5 + 0.5 = 2.5.
    for (const SgVector3 p : {SgVector3(0, 0, 0), SgVector3(1, 2, 3), SgVector3(-4, 0.5f, 7)}) {
        const SgVector3 x(L.x + p.x * r.x + p.y * u.x + p.z * d.x, L.y + p.x * r.y + p.y * u.y + p.z * d.y,
                          L.z + p.x * r.z + p.y * u.z + p.z * d.z);
        EXPECT_NEAR(apply(lightStage.matrix, p, 0), 2 * x.x + x.z + 0.5f, 1e-4f);
        EXPECT_NEAR(apply(lightStage.matrix, p, 1), 3 * x.y + 0.25f, 1e-4f);
        EXPECT_NEAR(apply(lightStage.matrix, p, 2), x.x + x.y + x.z - 1, 1e-4f);
        // Plane: normal (0, 0, 1), constant 5.
        EXPECT_NEAR(apply(clip.matrix, p, 0), x.z - 5 + 0.5f, 1e-4f);
        EXPECT_NEAR(apply(shadowClip->matrix, p, 0), -x.z + 5 + 0.5f, 1e-4f);
        // Only the first coordinate carries the plane distance; the second is exactly 0 for every
        // point.
        EXPECT_EQ(apply(clip.matrix, p, 1), 0.0f);
    }
}

// Effects that cannot become stages are skipped; the gathering happens once per effect state and
// again after the frame starts; a drawable can bring its own configuration.
TEST_F(SgDX8TexturePipelineTest, EffectsAreGatheredOncePerStateAndUnusableOnesSkipped) {
    // Of three lights, light0 is switched off and light1's texture is missing, so only light2
    // becomes a stage. It gets a pass of its own, and the base is drawn in a second pass blended
    // ZERO,SRCCOLOR.
    Build({.lights = 3});
    auto* off = static_cast<SgTextureEffect*>(state_->GetProjectedLights()[0].Get());
    off->SetSwitch(false);
    source_->missing[static_cast<SgTextureEffect*>(state_->GetProjectedLights()[1].Get())->GetTexture()] = 1;
    Pipeline().SetupDraw(Context());
    Pipeline().FirstPass(Context());
    EXPECT_EQ(Passes(),
              (std::vector<std::string>{"[light2 2(2,0)/2(2,0)]", "[base 4(2,0)/4(2,0)] ALPHA_ZERO,ALPHA_SRCCOLOR"}));
    // The same state again: the switch is not looked at until the frame starts again.
    off->SetSwitch(true);
    Pipeline().FirstPass(Context());
    EXPECT_EQ(Passes().size(), 2u);
    EXPECT_EQ(Passes()[0], "[light2 2(2,0)/2(2,0)]");
    // After BeginFrame the effects are gathered again. light0 now joins light2's pass as an added
    // stage, 7(2,1), while light1 stays out because its texture is still missing.
    Pipeline().BeginFrame();
    Pipeline().FirstPass(Context());
    EXPECT_EQ(Passes()[0], "[light2 2(2,0)/2(2,0); light0 7(2,1)/1(2,1)]");

    // More than eight effect stages: the ninth is dropped.
    Build({.lights = 9});
    Pipeline().FirstPass(Context());
    std::size_t stages = 0;
    // The final pass is the base pass, so it is left out of the effect-stage count.
    for (std::uint32_t p = 0; p + 1 < Pipeline().GetDefaultConfiguration().GetPassCount(); ++p)
        stages += Pipeline().GetDefaultConfiguration().GetPass(p).GetStageCount();
    EXPECT_EQ(stages, 8u);

    // An own configuration in the renderer-specific property is used instead of the default.
    struct Own : SgDX8PassConfiguration {
        int firstPasses = 0;
        std::uint32_t SetupPass(const SgDX8DrawContext&) override { return 0; }
        std::uint32_t FirstPass(const SgDX8DrawContext&) override { return ++firstPasses, 0; }
        std::uint32_t NextPass(const SgDX8DrawContext&) override { return 0; }
        std::uint32_t SetupDraw(const SgDX8DrawContext&) override { return 0; }
        std::uint32_t FinishDraw(const SgDX8DrawContext&) override { return 0; }
        std::uint32_t Activate() override { return 0; }
        const SgDX8TexturePass* GetCurrentPass() const override { return nullptr; }
    };
    SgPointer<Own> own = new Own;
    SgPointer<SgRendererSpecificProperty> specific = new SgRendererSpecificProperty;
    // The configuration travels in the renderer-specific property's data, and the pipeline finds
    // it there during SetupDraw.
    specific->SetRendererData(std::make_unique<SgDX8PassConfigurationData>(own.Get()));
    bundle_->ApplyProperty(specific.Get());
    Pipeline().SetupDraw(Context());
    Pipeline().FirstPass(Context());
    EXPECT_EQ(own->firstPasses, 1);
    EXPECT_EQ(Pipeline().GetCurrentConfiguration(), own.Get());
    // With no bundle, Context passes a null bundle, and SetupDraw falls back to the default
    // configuration.
    bundle_ = nullptr;
    Pipeline().SetupDraw(Context());
    EXPECT_EQ(Pipeline().GetCurrentConfiguration(), &Pipeline().GetDefaultConfiguration());
}

// An empty pass is skipped, and a map's coordinate set beyond the geometry's sets is clamped.
TEST_F(SgDX8TexturePipelineTest, EmptyPassIsSkippedAndCoordinateSetsAreClamped) {
    // A pass with no stages is not applied to the device; it reports kSkipPass.
    SgDX8TexturePass empty;
    EXPECT_EQ(empty.Apply(Pipeline()), SgDX8PassConfiguration::kSkipPass);
    Build({.detail = true});
    // Coordinate set 5 on geometry with 2 sets is clamped to index 1, the last set that exists.
    bundle_->Get<SgTexturingProperty>()->GetMap(SgTexturingProperty::DETAIL_MAP)->SetTextureCoordinateSet(5);
    Pipeline().SetupDraw(Context(2));
    Pipeline().FirstPass(Context(2));
    // Stage 1 of pass 0 is the detail map, after the base in stage 0.
    EXPECT_EQ(Pipeline().GetDefaultConfiguration().GetPass(0).GetStage(1)->texCoordIndex, 1u);
}

// The draw path follows the pass words of the configuration in force: a skipped first pass draws
// nothing and the geometry is packed for the first pass that is drawn; the passes-left count ends
// the loop; the draw is finished once.
TEST_F(SgDX8TexturePipelineTest, DrawPathFollowsThePassWords) {
    // Returns a scripted sequence of NextPass words and counts FinishDraw calls; `next` shows how
    // many words the draw path consumed.
    struct Scripted : SgDX8PassConfiguration {
        std::vector<std::uint32_t> words;
        std::size_t next = 0;
        int finished = 0;
        std::uint32_t SetupPass(const SgDX8DrawContext&) override { return 0; }
        std::uint32_t FirstPass(const SgDX8DrawContext&) override { return next = 0, 0; }
        std::uint32_t NextPass(const SgDX8DrawContext&) override { return next < words.size() ? words[next++] : 0; }
        std::uint32_t SetupDraw(const SgDX8DrawContext&) override { return 0; }
        std::uint32_t FinishDraw(const SgDX8DrawContext&) override { return ++finished, 0; }
        std::uint32_t Activate() override { return 0; }
        const SgDX8TexturePass* GetCurrentPass() const override { return nullptr; }
    };
    SgPointer<Scripted> scripted = new Scripted;
    // Skip with two passes left, then draw with one left, then draw with none left: three words
    // and two draws.
    scripted->words = {SgDX8PassConfiguration::kSkipPass | 2, 1, 0};
    SgPointer<SgRendererSpecificProperty> specific = new SgRendererSpecificProperty;
    specific->SetRendererData(std::make_unique<SgDX8PassConfigurationData>(scripted.Get()));
    // The bundle holds only the renderer-specific property, with no texturing, so the scripted
    // configuration alone decides the passes.
    bundle_ = new SgPropertyBundle;
    bundle_->ApplyProperty(specific.Get());
    auto vertices = std::make_unique<SgVector3[]>(3);
    vertices[0] = SgVector3(0, 0, 5), vertices[1] = SgVector3(1, 0, 5), vertices[2] = SgVector3(0, 1, 5);
    auto list = std::make_unique<std::uint16_t[]>(3);
    list[0] = 0, list[1] = 1, list[2] = 2;
    SgPointer<SgTriShapeData> shape(
        new SgTriShapeData(3, std::move(vertices), nullptr, nullptr, nullptr, 1, std::move(list)));
    renderer_->SetPropertyState(bundle_.Get());
    renderer_->BeginFrame(nullptr);
    // Cleared after BeginFrame, so only the draw's calls are counted.
    fake::Log().clear();
    renderer_->DrawTriShape(shape.Get(), nullptr, SgXform(), SgSphereBound());
    renderer_->EndFrame();
    renderer_->SetPropertyState(nullptr);
    EXPECT_EQ(fake::LogLines("DrawIndexedPrimitive").size(), 2u);
    // The loop consumed all three words and stopped at the passes-left count of 0.
    EXPECT_EQ(scripted->next, 3u);
    EXPECT_EQ(scripted->finished, 1);
    // The geometry was still packed into a vertex buffer even though the first pass was skipped.
    const SgDX8GeometryBufferData* record = renderer_->FindGeometryRecord(shape.Get());
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->vertexBuffer, nullptr);
}

}  // namespace

}  // namespace sg_dx8_texture_pipeline_test
