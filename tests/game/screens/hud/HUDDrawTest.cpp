// The HUD over the generated station mission on OpenGL (the offscreen driver) at 640 x 480,
// 800 x 600 and 1024 x 768: target brackets on the raiders, rising scores, a score flight, a
// quick-chat line and the scores (a bracket round a whole raider centred on its bound), read back
// at chosen points and kept as <build>/screenshots/hud-<width>.png; a camera picture fetched from
// the local HTTP server in the HUD's panel, kept as <build>/screenshots/hud-webcam.png; and the end
// of the mission two seconds after the camera snaps to its viewpoint.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/DataHelpers.h"
#include "audio/voice/VoiceLine.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/config/TGConfig.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/KeyEventHandler.h"
#include "game/screens/SceneManager.h"
#include "game/screens/hud/HUD.h"
#include "game/screens/hud/HudChatLink.h"
#include "game/screens/hud/TargetBrackets.h"
#include "game/screens/webcam/WebCamManager.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/Component.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/KeyframeObj.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/ImageEncoders.h"
#include "samples/ImageSamples.h"
#include "samples/frontend/FrontEndData.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"

namespace hud_draw_test {

namespace {

using halvorn::test::Rgb;

// Fixed step the scene is flown with, about thirty frames a simulated second; the screens host
// gets the same step, so the world and the HUD advance together.
constexpr float kHudFrameTime = 1.0f / 30.0f;
// Clear colour behind the mission; DrawnNear counts a pixel as drawn only when it strays from this
// colour by more than 40 in summed channel differences.
constexpr Rgb kHudBackground{4, 4, 10};

// Chat link that always reports a connection with fixed names, drops what is sent and has no time
// left, so the HUD can show quick-chat lines without any session.
class PartnerLink final : public HudChatLink {
public:
    bool IsConnected() const override { return true; }
    std::u16string GetLocalName() const override { return u"Ace"; }
    std::u16string GetPartnerName() const override { return u"Wing"; }
    void SendQuickChat(std::int32_t) override {}
    float GetTimeLeft() const override { return 0.0f; }
};

// Packs the position as three floats and the score as an int32, four bytes each in host order, 16
// bytes in all, the same layout the floating-score payload is read from.
std::vector<std::uint8_t> ScorePayload(const SgVector3& at, std::int32_t score) {
    std::vector<std::uint8_t> bytes(16);
    std::memcpy(bytes.data(), &at.x, 4);
    std::memcpy(bytes.data() + 4, &at.y, 4);
    std::memcpy(bytes.data() + 8, &at.z, 4);
    std::memcpy(bytes.data() + 12, &score, 4);
    return bytes;
}

// Fixture parameterised by screen width; each test derives its height or runs only at 640.
class HudDrawTest : public halvorn::test::EngineTest, public ::testing::WithParamInterface<int> {
protected:
    // Registers the engine and world classes and the key handlers once for the suite, before any
    // mission is loaded.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        KeyframeObj::RegisterHandlers();
        KeyEventHandler::RegisterHandlers();
    }
    // The generated game content and front-end files must be written into the temporary folder
    // before MountArchives, which mounts what it finds there.
    void SetUp() override {
        EngineTest::SetUp();
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        halvorn::samples::WriteGameContent(folder_.Path().string());
        std::string error;
        ASSERT_TRUE(halvorn::samples::frontend::WriteFileSet(folder_.Path().string(),
                                                             halvorn::samples::frontend::BuildFrontEndData({}), &error))
            << error;
        TGArchiveManager::Instance().MountArchives();
        // The current region is kept so TearDown can put it back after the test forces "USA".
        region_ = TGPlatform::Instance().GetRegionFolder();
        TGPlatform::Instance().SetRegionFolder("USA");
    }
    // Undoes SetUp in reverse: region first, then the image loader, then the engine.
    void TearDown() override {
        TGPlatform::Instance().SetRegionFolder(region_.c_str());
        SgImageLoader::SetCurrent(nullptr);
        EngineTest::TearDown();
    }

    // Members are initialised in declaration order, so this reads the starting folder before
    // inFolder_ moves into the temporary one; screenshots are saved relative to it.
    const std::filesystem::path testFolder_ = std::filesystem::current_path();
    // Must stay declared before here_ and inFolder_, which take its path while being constructed.
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedWorkingDir inFolder_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    halvorn::test::ScopedUIState ui_;
    std::string region_;
};

// Everything one picture needs: the renderer, the mission, the screens with the HUD shown.
class HudScene {
public:
    // Builds the scene in dependency order: window, renderer, libraries, mission (which needs the
    // renderer), fonts, then screens. Any early return leaves renderer_ null or loaded_ false, so
    // Ready reports failure instead of the test crashing.
    HudScene(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {
        platform::d3d8::SelectBackend(nullptr);
        window_ = platform::CreateWindow("Halvorn", static_cast<int>(width), static_cast<int>(height), true);
        if (window_ == nullptr) {
            return;
        }
        SgDX8Renderer::CreateResult made =
            SgDX8Renderer::Create({.deviceWindow = window_.get(), .focusWindow = window_.get()});
        if (!made) {
            return;
        }
        renderer_ = made.renderer;
        // The renderer takes the new accumulator as a raw pointer.
        renderer_->SetAccumulator(new SgAlphaAccumulator);
        // The 0–255 background is scaled to the 0–1 range the renderer takes: (4, 4, 10) becomes
        // about (0.016, 0.016, 0.039).
        renderer_->SetBackgroundColor(kHudBackground.r / 255.0f, kHudBackground.g / 255.0f, kHudBackground.b / 255.0f);
        models_.Load("data/kelltimelineassets.xml");
        effects_.Load("data/effects.xml");
        types_.Load("data/types.xml");
        weapons_.Load("data/weapons.xml");
        // Region holds pointers into these member libraries, which are declared before world_ and
        // so are destroyed after it.
        world_ = std::make_unique<Region>(globals_, &models_, &effects_, &types_, &weapons_, nullptr);
        loaded_ = world_->LoadMission("data/kelltimeline.xml", renderer_.Get(), 1, 2);
        // Clears any fonts left from an earlier scene before loading the list from this test's
        // data.
        UIFontManager::Instance().RemoveAll();
        UILoadFontList();
        host_.renderer = renderer_.Get();
        host_.frameTime = kHudFrameTime;
        module_ = std::make_unique<FrontEndModule>(host_, config_);
        SceneManager& screens = module_->GetScreens();
        auto hud = std::make_unique<HUD>(screens);
        // Raw pointer taken before ownership moves into the scene manager; it stays valid until
        // the screens are destroyed.
        hud_ = hud.get();
        hud_->SetChatLink(&link_);
        screens.SetScene(HUD::kIndex, std::move(hud));
        screens.SetMissionWorld(world_.get());
        // The HUD is made the next scene before Init, so it is active once Init returns; Ready
        // checks that.
        screens.SetNextScene(HUD::kIndex);
        screens.Init();
    }
    // Screens go first, then fonts; the main camera lets go of the renderer before the world is
    // destroyed, and the effects and scene cache are emptied before the renderer is released with
    // the members.
    ~HudScene() {
        if (module_ != nullptr) {
            module_->GetScreens().DestroyScreens();
            module_.reset();
        }
        UIFontManager::Instance().RemoveAll();
        if (world_ != nullptr && world_->GetMainCamera() != nullptr) {
            world_->GetMainCamera()->SetRenderer(nullptr);
        }
        world_.reset();
        effects_.RemoveAll();
        SceneCache::Instance().RemoveAll();
    }

    // True only when every step of the constructor got through and the HUD ended up active.
    bool Ready() const { return renderer_ != nullptr && loaded_ && hud_ != nullptr && hud_->IsActive(); }
    Region& World() { return *world_; }
    HUD& Hud() { return *hud_; }
    SceneManager& Screens() { return module_->GetScreens(); }

    // The world and the screens fly on to `seconds`.
    void FlyTo(float seconds) {
        // frame_ carries over between calls, so time only moves forward: FlyTo(5.0f) then
        // FlyTo(5.2f) runs about six more frames, and asking for an earlier time runs none. Frame
        // 0 is given a step of zero.
        for (; static_cast<float>(frame_) * kHudFrameTime <= seconds; ++frame_) {
            world_->Update(static_cast<float>(frame_) * kHudFrameTime, frame_ == 0 ? 0.0f : kHudFrameTime);
            Screens().Update();
        }
    }
    // Draws the world and the HUD over it and reads the picture back.
    bool Draw(halvorn::test::SurfacePicture& picture) {
        // The sky box is drawn first and the mission over it into the same cleared frame, then the
        // screens on top.
        SgCamera* camera = world_->GetActiveCamera();
        camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        camera->SetScene(world_->GetSkyBox()->GetRoot());
        camera->RenderFrame();
        camera->SetScene(world_->GetRenderRoot());
        camera->RenderFrame();
        Screens().Render();
        // Read back before DisplayFrame, so the picture is the back buffer exactly as this frame
        // drew it.
        const bool read = picture.Read(renderer_->GetBackBuffer().color, width_, height_);
        camera->DisplayFrame();
        return read;
    }
    // A layout position in screen pixels.
    std::uint32_t ScreenX(std::int32_t layoutX) const {
        // Layout positions are in a 640 x 480 space; at 1024 wide layout x 20 becomes 32, and at
        // 768 high layout y 342 becomes 547.
        return static_cast<std::uint32_t>(static_cast<float>(layoutX) * static_cast<float>(width_) / 640.0f);
    }
    std::uint32_t ScreenY(std::int32_t layoutY) const {
        return static_cast<std::uint32_t>(static_cast<float>(layoutY) * static_cast<float>(height_) / 480.0f);
    }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    platform::UniqueWindow window_;
    SgPointer<SgDX8Renderer> renderer_;
    Globals globals_;
    ModelLibrary models_;
    EffectLibrary effects_;
    ObjStatsTable types_;
    WeaponStatsTable weapons_;
    std::unique_ptr<Region> world_;
    bool loaded_ = false;
    halvorn::test::FakeScreenHost host_;
    TGConfig config_;
    std::unique_ptr<FrontEndModule> module_;
    PartnerLink link_;
    HUD* hud_ = nullptr;
    int frame_ = 0;
};

// Example: background (4, 4, 10) against (30, 20, 10) gives 26 + 16 + 0 = 42, which counts as
// different.
bool Differs(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 40;
}

// Any pixel of the box differs from the colour.
bool DrawnNear(const halvorn::test::SurfacePicture& picture, std::uint32_t x, std::uint32_t y, std::uint32_t size,
               const Rgb& from) {
    // Scans the size x size square whose top-left corner is (x, y) and stops at the first
    // differing pixel; false only when every pixel matches.
    for (std::uint32_t py = y; py < y + size; ++py) {
        for (std::uint32_t px = x; px < x + size; ++px) {
            if (Differs(picture.At(px, py), from)) {
                return true;
            }
        }
    }
    return false;
}

TEST_P(HudDrawTest, TheHudIsDrawnOverTheMission) {
    // The sanitised build skips these drawing checks.
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    const auto width = static_cast<std::uint32_t>(GetParam());
    // Keeps 4:3: 640 gives 480, 800 gives 600 and 1024 gives 768.
    const std::uint32_t height = width * 3 / 4;
    HudScene scene(width, height);
    ASSERT_TRUE(scene.Ready());
    // The raiders carry an effect, which lists them as targets once ahead of the camera.
    for (const char* name : {"Raider_1", "Raider_2", "Raider_3"}) {
        BaseObj* raider = scene.World().FindObject(name);
        ASSERT_NE(raider, nullptr) << name;
        raider->SetHasEffect(true);
    }
    scene.FlyTo(5.0f);
    ASSERT_FALSE(scene.Hud().GetBrackets().GetEntries().empty())
        << "targets ahead get brackets: " << scene.World().GetTargetsAhead().size() << " ahead";
    // Scores rising ahead of the camera, a flight from there to the panel, a chat line.
    const Camera* rig = scene.World().GetCameraRig();
    ASSERT_NE(rig, nullptr);
    // A point 120 units straight ahead of the camera rig, so the scores and flight start where
    // they project onto the screen.
    const SgVector3 at = rig->GetWorldPosition() + rig->GetViewDirection() * 120.0f;
    scene.Hud().AddFloatingScore(ScorePayload(at, 250));
    // The second score sits 25 units below the first along the camera's up vector, so the two
    // rising scores occupy separate slots at separate places.
    scene.Hud().AddFloatingScore(ScorePayload(at + scene.World().GetActiveCamera()->GetWorldUp() * -25.0f, -100));
    scene.Hud().StartScoreFlight(at.x, at.y, at.z, 5.0f, 3);
    scene.Hud().ShowQuickChatMessage(1, false);
    // The pilot's head talks in its panel.
    VoiceLine line;
    line.Set("KellWelcome", 5.0f, 4.0f, 0, "Pilot", true);
    scene.Hud().OpenVoicePanel(line, false);
    ASSERT_NE(scene.Hud().GetPopups().GetCurrent(), nullptr);
    // About 0.2 s more: far less than the 1.1 s a floating score lasts, so both scores and the
    // flight are still live when counted.
    scene.FlyTo(5.2f);
    int rising = 0;
    for (const FloatingScore& score : scene.Hud().GetFloatingScores().GetSlots()) {
        rising += score.timeLeft > 0.0f ? 1 : 0;
    }
    EXPECT_EQ(rising, 2);
    EXPECT_EQ(scene.Hud().GetFloatingScores().GetFlights().size(), 1u);
    // A bracket round a whole raider is centred on the centre of the raider's bound, which its
    // model does not have at its origin.
    const HudBrackets::Sizes sizes = scene.Hud().BracketSizes();
    // Raiders that do not project are skipped, so one centred bracket and one off-origin raider
    // are enough for the checks below.
    int centred = 0;
    int offOrigin = 0;
    for (const char* name : {"Raider_1", "Raider_2", "Raider_3"}) {
        const BaseObj* raider = scene.World().FindObject(name);
        SgVector3 centre;
        float radius = 0.0f;
        ASSERT_TRUE(TargetBrackets::WholeObjectBound(*raider, centre, radius)) << name;
        EXPECT_EQ(centre, raider->GetRootNode()->GetWorldBound().center) << name;
        // Counts raiders whose bound centre differs from their root position; without at least
        // one, the centring check could not tell the two apart.
        offOrigin += centre == raider->GetRootNode()->GetWorldTranslation() ? 0 : 1;
        float fx = 0.0f;
        float fy = 0.0f;
        // The projection is a fraction of the screen, scaled below by the HUD's pixel size; a
        // raider that cannot be projected is skipped.
        if (!ProjectToScreen(*scene.World().GetActiveCamera(), centre, fx, fy)) {
            continue;
        }
        // Expected label corner is the projected centre less half the label, truncated: fx 0.5 on
        // 640 pixels with a 40-wide label gives 320 - 20 = 300. A 1-pixel tolerance absorbs
        // rounding.
        const auto labelX = static_cast<std::int32_t>(fx * scene.Hud().GetPixelWidth() - sizes.labelWidth * 0.5f);
        const auto labelY = static_cast<std::int32_t>(fy * scene.Hud().GetPixelHeight() - sizes.labelHeight * 0.5f);
        for (const HudBracket& bracket : scene.Hud().GetBrackets().GetEntries()) {
            centred += bracket.kind == HudBracket::TARGET && std::abs(bracket.x[HudBracket::LABEL] - labelX) <= 1 &&
                               std::abs(bracket.y[HudBracket::LABEL] - labelY) <= 1
                           ? 1
                           : 0;
        }
    }
    EXPECT_GT(offOrigin, 0);
    EXPECT_GT(centred, 0);

    halvorn::test::SurfacePicture picture;
    ASSERT_TRUE(scene.Draw(picture));
    {
        // Saves relative to the folder the test started in; leaving the block returns to the
        // temporary folder.
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(picture.SavePng(("hud-" + std::to_string(width)).c_str()));
    }
    // Each bracket's top-left corner is drawn where it was placed.
    for (const HudBracket& bracket : scene.Hud().GetBrackets().GetEntries()) {
        // Only target brackets whose corner lies within 0–620 x 0–460 layout are probed, so the
        // square stays on screen: at 1024 wide, 992 + 13 stays under 1024.
        if (bracket.kind != HudBracket::TARGET || bracket.x[0] < 0 || bracket.y[0] < 0 || bracket.x[0] > 620 ||
            bracket.y[0] > 460) {
            continue;
        }
        EXPECT_TRUE(DrawnNear(picture, scene.ScreenX(bracket.x[0]), scene.ScreenY(bracket.y[0]), scene.ScreenX(8) + 1,
                              kHudBackground))
            << bracket.x[0] << "," << bracket.y[0];
    }
    // The score panel top left, the chat line at its place, the life bar bottom middle.
    EXPECT_TRUE(DrawnNear(picture, scene.ScreenX(20), scene.ScreenY(14), scene.ScreenX(40), kHudBackground));
    EXPECT_TRUE(DrawnNear(picture, scene.ScreenX(20), scene.ScreenY(342), scene.ScreenX(60), kHudBackground));
    EXPECT_TRUE(DrawnNear(picture, scene.ScreenX(300), scene.ScreenY(450), scene.ScreenX(8), kHudBackground));
    // The head fills the middle of "PopupPort" with skin, on its dark plate at the panel's corner.
    SgRenderer::Rect port;
    // The viewport comes as screen fractions with top and bottom counted from the bottom edge,
    // hence 1 - top for the picture row: top 0.9 at 480 high is row 48.
    ASSERT_TRUE(scene.Hud().GetHeadViewPort(port));
    const auto left = static_cast<std::uint32_t>(port.left * static_cast<float>(width));
    const auto right = static_cast<std::uint32_t>(port.right * static_cast<float>(width));
    const auto top = static_cast<std::uint32_t>((1.0f - port.top) * static_cast<float>(height));
    const auto bottom = static_cast<std::uint32_t>((1.0f - port.bottom) * static_cast<float>(height));
    std::uint32_t skin = 0;
    // Scans the middle half in each direction, a quarter of the panel; a pixel counts as skin when
    // red exceeds 120 and red > green > blue.
    for (std::uint32_t y = top + (bottom - top) / 4; y < bottom - (bottom - top) / 4; ++y) {
        for (std::uint32_t x = left + (right - left) / 4; x < right - (right - left) / 4; ++x) {
            const Rgb p = picture.At(x, y);
            skin += p.r > 120 && p.r > p.g && p.g > p.b ? 1 : 0;
        }
    }
    // The threshold of area / 16 asks that more than a quarter of the scanned middle pixels be
    // skin.
    EXPECT_GT(skin, (right - left) * (bottom - top) / 16) << "skin pixels in the middle of the head's panel";
    // Two pixels inside the panel's corner, on the plate: dark red and bluer than red.
    const Rgb corner = picture.At(left + 2, top + 2);
    EXPECT_LT(corner.r, 60);
    EXPECT_GT(corner.b, corner.r);
    // The head panel is closed before the extra 800-wide picture is drawn.
    scene.Hud().CloseVoicePanel(false);
    // The partner's leaving (a line from the partner) and every special target destroyed, kept as
    // the player reads them.
    if (width == 800) {
        scene.Hud().QueueAnnouncement(0);
        scene.Hud().ShowQuickChatMessage(0, false);
        // About 0.8 s more, then the texts are drawn and saved under a fixed name.
        scene.FlyTo(6.0f);
        halvorn::test::SurfacePicture texts;
        ASSERT_TRUE(scene.Draw(texts));
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(texts.SavePng("hud-partner-left-targets-destroyed"));
    }
}

TEST_P(HudDrawTest, AFetchedCameraPictureShowsInThePanel) {
    if (halvorn::test::kSanitized || GetParam() != 640) {
        GTEST_SKIP() << "drawn once, in the unsanitised build";
    }
    HudScene scene(640, 480);
    ASSERT_TRUE(scene.Ready());
    scene.FlyTo(1.0f);
    // A bright picture of stripes: red, green, blue, white.
    halvorn::samples::RgbaImage image(128, 96);
    // Bands 32 pixels wide: x / 32 gives 0 to 3 across 128 pixels; bands 0 to 2 each raise one
    // channel to 240 and band 3 raises all three, the rest staying at 20.
    for (std::uint32_t y = 0; y < 96; ++y) {
        for (std::uint32_t x = 0; x < 128; ++x) {
            const std::uint32_t band = x / 32;
            const std::uint8_t r = band == 0 || band == 3 ? 240 : 20;
            const std::uint8_t g = band == 1 || band == 3 ? 240 : 20;
            const std::uint8_t b = band == 2 || band == 3 ? 240 : 20;
            std::uint8_t* p = image.At(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    }
    // Quality 95 keeps the stripes close enough to their colours for the 180 and 80 thresholds
    // below.
    const std::vector<std::uint8_t> jpeg = halvorn::samples::EncodeJpeg(image, 95);
    halvorn::test::LocalHttpServer http;
    // The picture is served under the folder that settings.url names.
    http.AddFile("/cam/Cam1_2.jpg", std::string(jpeg.begin(), jpeg.end()));
    WebCamSettings settings;
    settings.url = http.Url("/cam");
    settings.frequency = 10.0f;
    settings.direct = true;
    WebCamManager feed;
    // The panel is set before Init so the fetched picture has a HUD to go to.
    feed.SetPanel(&scene.Hud());
    feed.Init(settings, true, nullptr);
    // The fetch runs on its worker; the picture is handed over on a frame once it is in.
    for (int i = 0; i < 2000 && !scene.Hud().IsWebCamShown(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        feed.Update(kHudFrameTime, 1.0);
    }
    // Stopped before the assertion, so the worker is stopped even when the assertion ends the test
    // early.
    feed.StopDownload();
    ASSERT_TRUE(scene.Hud().IsWebCamShown());
    // The panel slides in.
    scene.FlyTo(2.0f);
    const UIControl* panel = scene.Hud().FindControl("WebCam");
    ASSERT_NE(panel, nullptr);
    // Same size as the image, so stripe centres lie at x offsets 16, 48, 80 and 112, and row 48 is
    // the middle.
    EXPECT_EQ(panel->GetWidth(), 128);
    EXPECT_EQ(panel->GetHeight(), 96);
    halvorn::test::SurfacePicture picture;
    ASSERT_TRUE(scene.Draw(picture));
    {
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(picture.SavePng("hud-webcam"));
    }
    // The four stripes at the panel's place, in their colours.
    const auto px = static_cast<std::uint32_t>(panel->GetX());
    const auto py = static_cast<std::uint32_t>(panel->GetY() + 48);
    const Rgb red = picture.At(px + 16, py);
    const Rgb green = picture.At(px + 48, py);
    const Rgb blue = picture.At(px + 80, py);
    const Rgb white = picture.At(px + 112, py);
    EXPECT_GT(red.r, 180);
    EXPECT_LT(red.g, 80);
    EXPECT_GT(green.g, 180);
    EXPECT_LT(green.b, 80);
    EXPECT_GT(blue.b, 180);
    EXPECT_LT(blue.r, 80);
    // Over 600 summed means an average above 200 per channel, near the 240 the white band was
    // encoded with.
    EXPECT_GT(white.r + white.g + white.b, 600);
}

TEST_P(HudDrawTest, TheEndOfTheMissionEndsItTwoSecondsAfterTheCameraSnaps) {
    if (halvorn::test::kSanitized || GetParam() != 640) {
        GTEST_SKIP() << "run once, in the unsanitised build";
    }
    HudScene scene(640, 480);
    ASSERT_TRUE(scene.Ready());
    scene.FlyTo(1.0f);
    // The checks at 2.9 and 3.1 fall 0.1 s either side of 3.0, two seconds after this call at 1.0.
    scene.Hud().HandleEndMission();
    ASSERT_TRUE(scene.World().IsSecondCameraActive()) << "the mission has a viewpoint to snap to";
    EXPECT_FLOAT_EQ(scene.Hud().GetEndCountdown(), HUD::kEndDelay);
    scene.FlyTo(2.9f);
    // After 1.9 s the mission must still be running.
    EXPECT_FALSE(scene.World().IsMissionOver());
    scene.FlyTo(3.1f);
    EXPECT_TRUE(scene.World().IsMissionOver());
}

// A convoy that is no marked target itself but whose turret is: the bracket sits on the turret,
// not round the whole convoy; made a giant, each standing part gets a giant bracket instead.
TEST_P(HudDrawTest, MarkedPartsAndGiantsGetABracketOnEachPart) {
    if (halvorn::test::kSanitized || GetParam() != 640) {
        GTEST_SKIP() << "run once, in the unsanitised build";
    }
    HudScene scene(640, 480);
    ASSERT_TRUE(scene.Ready());
    auto* convoy = dynamic_cast<ComponentObj*>(scene.World().FindObject("Convoy_02"));
    ASSERT_NE(convoy, nullptr);
    // The convoy is marked like the raiders, then flown 3 s so its turret is placed and in view.
    convoy->SetHasEffect(true);
    scene.FlyTo(3.0f);
    // Preconditions for the check: the convoy itself has special target number 0 while its turret
    // has 1.
    ASSERT_EQ(convoy->GetSpecialTargetNumber(), 0);
    const Component* turret = convoy->FindComponent("Turret_1");
    ASSERT_NE(turret, nullptr);
    ASSERT_EQ(turret->GetSpecialTarget(), 1);
    ASSERT_NE(turret->GetNode(), nullptr);
    ASSERT_NE(scene.World().GetActiveCamera(), nullptr);
    const SgCamera& camera = *scene.World().GetActiveCamera();
    // Turns the screen fraction into pixels of the 640 x 480 layout, the same units as bracket
    // positions here; false when the point does not project.
    const auto centreOf = [&](const SgVector3& at, float& x, float& y) {
        if (!ProjectToScreen(camera, at, x, y)) {
            return false;
        }
        x *= 640.0f;
        y *= 480.0f;
        return true;
    };
    float tx = 0.0f;
    float ty = 0.0f;
    ASSERT_TRUE(centreOf(turret->GetNode()->GetWorldBound().center, tx, ty)) << "the turret is in view";
    float ox = 0.0f;
    float oy = 0.0f;
    ASSERT_TRUE(centreOf(convoy->GetRootNode()->GetWorldTranslation(), ox, oy));
    // A bracket's label sits on its centre.
    const HudBrackets::Sizes sizes = scene.Hud().BracketSizes();
    // Reverses the label placement: a label's corner plus half its size gives the bracket's
    // centre, matched within 2 pixels.
    const auto centredAt = [&](float x, float y, std::int32_t kind) {
        int found = 0;
        for (const HudBracket& b : scene.Hud().GetBrackets().GetEntries()) {
            const float cx = static_cast<float>(b.x[HudBracket::LABEL]) + sizes.labelWidth * 0.5f;
            const float cy = static_cast<float>(b.y[HudBracket::LABEL]) + sizes.labelHeight * 0.5f;
            found += b.kind == kind && std::abs(cx - x) <= 2.0f && std::abs(cy - y) <= 2.0f ? 1 : 0;
        }
        return found;
    };
    // Exactly one target bracket on the turret's bound and none on the convoy's origin.
    EXPECT_EQ(centredAt(tx, ty, HudBracket::TARGET), 1);
    EXPECT_EQ(centredAt(ox, oy, HudBracket::TARGET), 0);
    // The raiders made giants: every giant bracket sits on a standing part of a raider.
    std::vector<const ComponentObj*> raiders;
    for (const char* name : {"Raider_1", "Raider_2", "Raider_3"}) {
        auto* raider = dynamic_cast<ComponentObj*>(scene.World().FindObject(name));
        ASSERT_NE(raider, nullptr);
        ASSERT_NE(raider->GetStats(), nullptr);
        raider->SetHasEffect(true);
        // The flag is cleared again at the end of the test.
        raider->GetStats()->gigantoBracket = true;
        raiders.push_back(raider);
    }
    // Two more seconds so the brackets are rebuilt with the raiders as giants.
    scene.FlyTo(5.0f);
    int giants = 0;
    for (const HudBracket& b : scene.Hud().GetBrackets().GetEntries()) {
        if (b.kind != HudBracket::GIANT) {
            continue;
        }
        ++giants;
        const float cx = static_cast<float>(b.x[HudBracket::LABEL]) + sizes.labelWidth * 0.5f;
        const float cy = static_cast<float>(b.y[HudBracket::LABEL]) + sizes.labelHeight * 0.5f;
        bool onPart = false;
        for (const ComponentObj* raider : raiders) {
            for (std::int32_t i = 0; i < raider->GetComponentCount(); ++i) {
                const Component* part = raider->GetComponent(i);
                float px = 0.0f;
                float py = 0.0f;
                // A giant bracket counts as placed only if some raider part with a node, not
                // destroyed and projectable, has its bound centre within 2 pixels of the bracket's
                // label centre.
                onPart = onPart || (part != nullptr && part->GetNode() != nullptr && !part->IsDestroyed() &&
                                    centreOf(part->GetNode()->GetWorldBound().center, px, py) &&
                                    std::abs(px - cx) <= 2.0f && std::abs(py - cy) <= 2.0f);
            }
        }
        EXPECT_TRUE(onPart) << cx << "," << cy;
    }
    // At least two giant brackets are expected, as for a raider's hull and turret.
    EXPECT_GE(giants, 2) << "a raider's hull and turret";
    for (const ComponentObj* raider : raiders) {
        raider->GetStats()->gigantoBracket = false;
    }
}

// Runs every test at widths 640, 800 and 1024, named by width; all but the first test skip unless
// the width is 640.
INSTANTIATE_TEST_SUITE_P(Sizes, HudDrawTest, ::testing::Values(640, 800, 1024),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace

}  // namespace hud_draw_test
