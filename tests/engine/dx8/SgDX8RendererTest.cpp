/*
 * Tests SgDX8Renderer creation against a scripted fake D3D8 backend: the fallback chain of device
 * types and behaviours, the text each failure leaves, the present parameters built from the
 * creation codes, the stencil flag, recovery of a lost device, and teardown. Each test edits
 * fake::Script() and then calls Create, which selects the fake backend and keeps the creation's
 * failure text in failure_. Assertions read the fake's call log, and DeviceAttempts reduces its
 * CreateDevice lines to "type/behaviour" pairs. The fixture resets the fake and captures debug
 * output before each test. Afterwards it restores the previous sink, deselects the backend and
 * requires that no fake object is still alive.
 */
#include "engine/dx8/SgDX8Renderer.h"

#include "engine/dx8/SgDX8RenderState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "tests/support/EngineTest.h"

namespace sg_dx8_renderer_test {

namespace {

using namespace platform::d3d8;
namespace fake = platform::d3d8::fake;

// Creation arguments as the application passes them, each overridable by a test.
struct Args {
    std::uint32_t width = 640;
    std::uint32_t height = 480;
    std::uint32_t windowFlags = 0;
    std::uint32_t adapter = 0;
    // Mode 4 asks for the reference device, and 5 is refused as an invalid device type.
    std::uint32_t mode = 0;
    std::uint32_t framebuffer = 0;
    std::uint32_t depthStencil = 0;
    // Code 1 gives D3DPRESENT_INTERVAL_ONE in full screen and code 0 gives IMMEDIATE; code 2,
    // which the fake device does not offer, also ends up as interval one.
    std::uint32_t interval = 1;
    // Code 2 gives D3DSWAPEFFECT_FLIP; the other codes used here leave D3DSWAPEFFECT_DISCARD.
    std::uint32_t swap = 0;
    std::uint32_t multiSample = 0;
    std::uint32_t backBuffers = 1;
    // 0xFFFFFFFF becomes D3DPRESENT_RATE_UNLIMITED, and 70 comes out as the fake's 75 Hz.
    std::uint32_t refresh = 0;
};

class SgDX8RendererTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fake::ResetFake();
        // The previous sink is kept so TearDown can put it back; debugOutput_ gathers every line
        // written during the test unless a test clears it.
        previousSink_ = platform::SetDebugOutputSink([this](std::string_view text) { debugOutput_.append(text); });
    }
    void TearDown() override {
        platform::SetDebugOutputSink(previousSink_);
        // The backend is deselected before the leak check, so any fake object that outlives the
        // renderer and the library is reported.
        platform::d3d8::SelectBackend(nullptr);
        EXPECT_EQ(fake::LiveObjectCount(), 0) << "device-layer objects left alive";
        EngineTest::TearDown();
    }

    // Selects the fake with the script as it stands now and creates a renderer.
    SgPointer<SgDX8Renderer> Create(const Args& a = Args{}) {
        // Selection happens on every call, so a test that deselected the backend between cases
        // gets the fake back for its next creation.
        platform::d3d8::SelectBackend(&fake::FakeBackend());
        SgDX8Renderer::CreateResult made = SgDX8Renderer::Create({.width = a.width,
                                                                  .height = a.height,
                                                                  .windowFlags = a.windowFlags,
                                                                  .adapter = a.adapter,
                                                                  .deviceMode = a.mode,
                                                                  .framebufferFormat = a.framebuffer,
                                                                  .depthStencilFormat = a.depthStencil,
                                                                  .intervalCode = a.interval,
                                                                  .swapEffectCode = a.swap,
                                                                  .multiSampleCode = a.multiSample,
                                                                  .backBufferCount = a.backBuffers,
                                                                  .refreshRate = a.refresh});
        // Overwritten by every creation; a successful one leaves it empty.
        failure_ = made.failure;
        return made.renderer;
    }

    // "type/behaviour" of every CreateDevice call, in order.
    static std::vector<std::string> DeviceAttempts() {
        std::vector<std::string> attempts;
        for (const std::string& line : fake::LogLines("CreateDevice(")) {
            // CreateDevice(adapter, type, behaviour, backBuffers, depthFormat)
            const auto first = line.find(", ") + 2;
            const auto second = line.find(", ", first) + 2;
            const auto third = line.find(", ", second);
            attempts.push_back(line.substr(first, second - 2 - first) + "/" + line.substr(second, third - second));
        }
        return attempts;
    }

    std::string debugOutput_;
    platform::DebugOutputSink previousSink_;
    std::string failure_;  // the last creation's
};

TEST_F(SgDX8RendererTest, APureDeviceThatIsRefusedFallsBackToHardwareVertexProcessing) {
    // With the pure-device bit refused, the first attempt (HAL, 0x50 = pure plus hardware vertex
    // processing) fails and the second (0x40, hardware only) succeeds.
    fake::Script().refusedBehaviourBits = D3DCREATE_PUREDEVICE;
    SgPointer<SgDX8Renderer> renderer = Create();
    ASSERT_NE(renderer.Get(), nullptr) << failure_;
    EXPECT_TRUE(failure_.empty()) << "a creation that succeeds reports no failure";
    EXPECT_EQ(DeviceAttempts(), (std::vector<std::string>{"1/80", "1/64"}));
    EXPECT_EQ(renderer->GetBehaviourFlags(), 0x40u);
    EXPECT_EQ(renderer->GetDeviceDescription(), "Fake Adapter (HAL- HWVP)");
}

TEST_F(SgDX8RendererTest, TheFallBackChainStopsBeforeTheReferenceDevice) {
    fake::Script().refuseHal = true;
    EXPECT_EQ(Create().Get(), nullptr);
    // All four attempts use device type 1, the HAL: pure hardware, hardware, mixed (0x80), then
    // software (0x20) vertex processing. There is no attempt on type 2, the reference device.
    EXPECT_EQ(DeviceAttempts(), (std::vector<std::string>{"1/80", "1/64", "1/128", "1/32"}));
    EXPECT_EQ(failure_, "Creation failed: Could not create hardware device");
}

TEST_F(SgDX8RendererTest, ThePureHardwareDeviceIsDescribedByAdapterTypeAndBehaviour) {
    SgPointer<SgDX8Renderer> renderer = Create();
    ASSERT_NE(renderer.Get(), nullptr);
    // The description is the adapter name followed by the device type, "PURE" when the pure-device
    // bit is set, and the vertex processing.
    EXPECT_EQ(renderer->GetDeviceDescription(), "Fake Adapter (HAL-PURE HWVP)");
    EXPECT_STREQ(renderer->GetDriverDescription(), "Fake Adapter (HAL-PURE HWVP)");
    EXPECT_EQ(renderer->GetWidth(), 640u);
    EXPECT_EQ(renderer->GetHeight(), 480u);
}

TEST_F(SgDX8RendererTest, TheReferenceDeviceIsMadeOnlyWhenAskedFor) {
    Args args;
    args.mode = 4;
    SgPointer<SgDX8Renderer> renderer = Create(args);
    ASSERT_NE(renderer.Get(), nullptr);
    // Only one attempt is made: type 2 with software vertex processing, and no hardware fallback
    // chain runs.
    EXPECT_EQ(DeviceAttempts(), (std::vector<std::string>{"2/32"}));
    EXPECT_EQ(renderer->GetDeviceDescription(), "Fake Adapter (REF- SWVP)");
}

// Each creation failure leaves its own text, and it reaches the debugger output.
TEST_F(SgDX8RendererTest, EachFailureLeavesItsText) {
    struct Case {
        const char* name;
        // Edits the freshly reset script before the creation of its case.
        void (*script)(fake::FakeScript&);
        Args args;
        const char* text;
    };
    Args fullScreen800;
    fullScreen800.windowFlags = SgDX8Renderer::kWindowFullScreen;
    fullScreen800.width = 800;
    fullScreen800.height = 600;
    Args sixteenBitWindowed;
    sixteenBitWindowed.windowFlags = SgDX8Renderer::kWindow16Bit;
    Args badMode;
    badMode.mode = 5;
    Args badAdapter;
    badAdapter.adapter = 1;
    Args reference;
    reference.mode = 4;
    // Three different load failures share one text, and both multi-texture caps give the same
    // refusal.
    const Case cases[] = {
        {"no library", [](fake::FakeScript& s) { s.loadable = false; }, Args{},
         "Creation failed: Could not initialize DirectX8"},
        {"no entry", [](fake::FakeScript& s) { s.hasEntry = false; }, Args{},
         "Creation failed: Could not initialize DirectX8"},
        {"no object", [](fake::FakeScript& s) { s.createFails = true; }, Args{},
         "Creation failed: Could not initialize DirectX8"},
        {"mode 5", [](fake::FakeScript&) {}, badMode, "Creation failed: Invalid 3D device type"},
        {"adapter 1", [](fake::FakeScript&) {}, badAdapter, "Creation failed: Invalid Adapter"},
        {"no hardware device", [](fake::FakeScript& s) { s.adapters[0].hasHal = false; }, Args{},
         "Creation failed: Requested device not valid"},
        {"no 16-bit desktop format", [](fake::FakeScript&) {}, sixteenBitWindowed,
         "Creation failed: Could not find desired framebuffer format"},
        {"no depth formats", [](fake::FakeScript& s) { s.adapters[0].depthFormats.clear(); }, Args{},
         "Creation failed: Could not find desired depth/stencil format"},
        {"no 800x600 mode", [](fake::FakeScript&) {}, fullScreen800,
         "Creation failed: Could not match desired fullscreen mode"},
        {"hardware refused", [](fake::FakeScript& s) { s.refuseHal = true; }, Args{},
         "Creation failed: Could not create hardware device"},
        {"reference refused", [](fake::FakeScript& s) { s.refuseRef = true; }, reference,
         "Creation failed: Could not create reference device"},
        {"one texture stage", [](fake::FakeScript& s) { s.adapters[0].halCaps.MaxTextureBlendStages = 1; }, Args{},
         "Creation failed: Device does not support single-pass multi-texture"},
        {"one simultaneous texture", [](fake::FakeScript& s) { s.adapters[0].halCaps.MaxSimultaneousTextures = 1; },
         Args{}, "Creation failed: Device does not support single-pass multi-texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the fake and the captured output are reset for each of
        // them.
        fake::ResetFake();
        debugOutput_.clear();
        c.script(fake::Script());
        EXPECT_EQ(Create(c.args).Get(), nullptr);
        EXPECT_EQ(failure_, c.text);
        // The failure text reaches the debugger output after "(Creation): " and ends with a
        // newline.
        EXPECT_NE(debugOutput_.find(std::string("(Creation): ") + c.text + "\n"), std::string::npos) << debugOutput_;
        // Checked per case because TearDown checks only once, after the last case.
        platform::d3d8::SelectBackend(nullptr);
        EXPECT_EQ(fake::LiveObjectCount(), 0);
    }
}

TEST_F(SgDX8RendererTest, ALoweredBackBufferCountIsRetriedOnce) {
    // The fake refuses more than two back buffers. The first CreateDevice asks for three and
    // fails, and the retry keeps the same type and behaviour (1, 80) with the count lowered to
    // two.
    fake::Script().maxBackBufferCount = 2;
    Args args;
    args.backBuffers = 3;
    SgPointer<SgDX8Renderer> renderer = Create(args);
    ASSERT_NE(renderer.Get(), nullptr);
    const std::vector<std::string> calls = fake::LogLines("CreateDevice(");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "CreateDevice(0, 1, 80, 3, 80)");
    EXPECT_EQ(calls[1], "CreateDevice(0, 1, 80, 2, 80)");
    // The present parameters keep the lowered count.
    EXPECT_EQ(renderer->GetPresentParameters().BackBufferCount, 2u);
}

TEST_F(SgDX8RendererTest, AFailureThatKeepsTheBackBufferCountMovesToTheNextMode) {
    // A single failure that does not change the back-buffer count is not retried as it stands;
    // creation moves on to the next behaviour (0x40).
    fake::Script().failOnce = {"CreateDevice"};
    SgPointer<SgDX8Renderer> renderer = Create();
    ASSERT_NE(renderer.Get(), nullptr);
    EXPECT_EQ(DeviceAttempts(), (std::vector<std::string>{"1/80", "1/64"}));
}

TEST_F(SgDX8RendererTest, PresentParametersFollowTheCreationCodes) {
    struct Case {
        const char* name;
        Args args;
        std::uint32_t maxMultiSample;
        D3DPRESENT_PARAMETERS expected;
    };
    // Windowed defaults: 640 x 480, A8R8G8B8, one back buffer, DISCARD, windowed, with a D16 depth
    // buffer made automatically.
    auto base = [] {
        D3DPRESENT_PARAMETERS p;
        p.BackBufferWidth = 640;
        p.BackBufferHeight = 480;
        p.BackBufferFormat = D3DFMT_A8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        return p;
    };
    Case cases[] = {
        {"windowed defaults", Args{}, 0, base()},
        {"no back buffer, lockable", Args{}, 0, base()},
        {"five back buffers, flip", Args{}, 0, base()},
        {"full screen, unlimited rate", Args{}, 0, base()},
        {"full screen, 70 Hz", Args{}, 0, base()},
        {"four samples refused", Args{}, 0, base()},
        {"four samples", Args{}, 4, base()},
        {"16-bit full screen, no depth", Args{}, 0, base()},
    };
    // A count of zero still gives one back buffer, and multi-sample code 1 asks for a lockable
    // back buffer instead of samples.
    cases[1].args.backBuffers = 0;
    cases[1].args.multiSample = 1;
    cases[1].expected.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Five back buffers are cut to three, and swap code 2 makes FLIP.
    cases[2].args.backBuffers = 5;
    cases[2].args.swap = 2;
    cases[2].expected.BackBufferCount = 3;
    cases[2].expected.SwapEffect = D3DSWAPEFFECT_FLIP;
    for (int i : {3, 4}) {
        cases[i].args.windowFlags = SgDX8Renderer::kWindowFullScreen;
        cases[i].expected.Windowed = 0;
        cases[i].expected.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        // In full screen the back buffer format is X8R8G8B8, not the windowed A8R8G8B8.
        cases[i].expected.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    cases[3].args.refresh = 0xFFFFFFFF;
    cases[3].expected.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_UNLIMITED;
    cases[4].args.refresh = 70;
    cases[4].args.interval = 2;  // not offered by the device: interval one
    cases[4].expected.FullScreen_RefreshRateInHz = 75;
    // Four samples with swap code 3, on an adapter whose maxMultiSample is 0: no multi-sampling,
    // and the swap effect stays DISCARD.
    cases[5].args.multiSample = 4;
    cases[5].args.swap = 3;
    cases[6].args.multiSample = 4;
    cases[6].args.swap = 3;
    cases[6].expected.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(4);
    cases[7].args.windowFlags =
        SgDX8Renderer::kWindowFullScreen | SgDX8Renderer::kWindow16Bit | SgDX8Renderer::kWindowNoDepth;
    cases[7].args.interval = 0;
    cases[7].expected.Windowed = 0;
    cases[7].expected.BackBufferFormat = D3DFMT_R5G6B5;
    // No depth buffer is made, though AutoDepthStencilFormat still reads D16.
    cases[7].expected.EnableAutoDepthStencil = 0;
    cases[7].expected.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::ResetFake();
        // Set after the reset, since ResetFake restores the script's defaults.
        fake::Script().adapters[0].maxMultiSample = c.maxMultiSample;
        SgPointer<SgDX8Renderer> renderer = Create(c.args);
        ASSERT_NE(renderer.Get(), nullptr) << failure_;
        const D3DPRESENT_PARAMETERS& p = renderer->GetPresentParameters();
        EXPECT_EQ(p.BackBufferWidth, c.expected.BackBufferWidth);
        EXPECT_EQ(p.BackBufferHeight, c.expected.BackBufferHeight);
        EXPECT_EQ(p.BackBufferFormat, c.expected.BackBufferFormat);
        EXPECT_EQ(p.BackBufferCount, c.expected.BackBufferCount);
        EXPECT_EQ(p.MultiSampleType, c.expected.MultiSampleType);
        EXPECT_EQ(p.SwapEffect, c.expected.SwapEffect);
        EXPECT_EQ(p.Windowed, c.expected.Windowed);
        EXPECT_EQ(p.EnableAutoDepthStencil, c.expected.EnableAutoDepthStencil);
        EXPECT_EQ(p.AutoDepthStencilFormat, c.expected.AutoDepthStencilFormat);
        EXPECT_EQ(p.Flags, c.expected.Flags);
        EXPECT_EQ(p.FullScreen_RefreshRateInHz, c.expected.FullScreen_RefreshRateInHz);
        EXPECT_EQ(p.FullScreen_PresentationInterval, c.expected.FullScreen_PresentationInterval);
    }
}

TEST_F(SgDX8RendererTest, AStencilDepthFormatSetsTheStencilFlag) {
    struct Case {
        const char* name;
        std::uint32_t windowFlags;
        std::uint32_t depthStencil;
        std::uint32_t rasterCaps;
        std::uint32_t textureCaps;
        D3DFORMAT format;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"no stencil wish: D16", 0, 0, 0, 0, D3DFMT_D16, 0x6D},
        {"stencil wish: D24S8", SgDX8Renderer::kWindowStencil, 0, 0, 0, D3DFMT_D24S8, 0xED},
        {"D24S8 asked for", 0, D3DFMT_D24S8, 0, 0, D3DFMT_D24S8, 0xED},
        {"W-buffer and square textures", 0, 0, D3DPRASTERCAPS_WBUFFER, D3DPTEXTURECAPS_SQUAREONLY, D3DFMT_D16, 0x16F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::ResetFake();
        // The caps are ORed into the HAL caps that the fake reports, not put in their place.
        fake::Script().adapters[0].halCaps.RasterCaps |= c.rasterCaps;
        fake::Script().adapters[0].halCaps.TextureCaps |= c.textureCaps;
        Args args;
        args.windowFlags = c.windowFlags;
        args.depthStencil = c.depthStencil;
        SgPointer<SgDX8Renderer> renderer = Create(args);
        ASSERT_NE(renderer.Get(), nullptr) << failure_;
        EXPECT_EQ(renderer->GetPresentParameters().AutoDepthStencilFormat, c.format);
        EXPECT_EQ(renderer->GetFlags(), c.flags);
        // The render-state cache learns about the stencil from the same bit 0x80.
        EXPECT_EQ(renderer->GetRenderStateCache()->HasStencil(), (c.flags & 0x80) != 0);
    }
}

TEST_F(SgDX8RendererTest, ALostDeviceIsResetWhenItCanBeAndItsOwnSurfacesAreMadeAgain) {
    SgPointer<SgDX8Renderer> renderer = Create();
    ASSERT_NE(renderer.Get(), nullptr);
    // Fake objects carry a tag, so a surface fetched again after a reset can be told apart from
    // the old one.
    const std::uint32_t firstBackBuffer = renderer->GetBackBuffer().color->GetTag();
    // The fake answers three cooperative-level queries in turn: lost, then not reset twice. Its
    // first Reset fails with DEVICELOST.
    fake::Script().cooperativeLevel = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DERR_DEVICENOTRESET};
    fake::Script().resetResults = {D3DERR_DEVICELOST};
    fake::Log().clear();

    EXPECT_FALSE(renderer->CheckDevice());  // lost: nothing to do yet
    EXPECT_TRUE(fake::LogLines("Reset(").empty());
    // On the first "not reset" the Reset fails, and the back-buffer surfaces already released are
    // not fetched again.
    EXPECT_FALSE(renderer->CheckDevice());  // the reset fails: the frame is skipped
    EXPECT_EQ(renderer->GetBackBuffer().color, nullptr);
    // The second "not reset" leads to a Reset that succeeds, two Reset calls in all.
    EXPECT_TRUE(renderer->CheckDevice());  // and the next one succeeds
    EXPECT_EQ(fake::LogLines("Reset(").size(), 2u);

    // The device's back buffer and depth buffer are new objects; the renderer holds them again.
    ASSERT_NE(renderer->GetBackBuffer().color, nullptr);
    ASSERT_NE(renderer->GetBackBuffer().depth, nullptr);
    EXPECT_NE(renderer->GetBackBuffer().color->GetTag(), firstBackBuffer);
    EXPECT_EQ(renderer->GetWidth(), 640u);
    // With the scripted answers used up, the check passes with no further Reset.
    EXPECT_TRUE(renderer->CheckDevice());
    EXPECT_EQ(fake::LogLines("Reset(").size(), 2u);
}

TEST_F(SgDX8RendererTest, TeardownUnbindsAndReleasesEverythingAndTheNextRendererLoadsAgain) {
    SgPointer<SgDX8Renderer> renderer = Create();
    ASSERT_NE(renderer.Get(), nullptr);
    fake::Log().clear();
    // Dropping the last reference destroys the renderer; the log was cleared just before, so it
    // holds only the unbinding calls.
    renderer = nullptr;
    // Every stage of the texture pipeline's stage limit (the fake device's 8 blend stages).
    std::vector<std::string> expected;
    for (int stage = 0; stage < 8; ++stage)
        expected.push_back("SetTexture(" + std::to_string(stage) + ", #0)");
    expected.push_back("SetStreamSource(0, #0, 0)");
    expected.push_back("SetIndices(#0, 0)");
    // An exact match: the texture stages in order, then stream 0, then the index buffer, and no
    // other call.
    EXPECT_EQ(fake::Log(), expected);
    EXPECT_EQ(fake::LiveObjectCount(), 0);

    renderer = Create();
    ASSERT_NE(renderer.Get(), nullptr);
    // The log was cleared before the first renderer went, so this line shows the second renderer
    // creating the Direct3D object afresh.
    EXPECT_EQ(fake::LogLines("Direct3DCreate8(220)").size(), 1u);
}

}  // namespace

}  // namespace sg_dx8_renderer_test
