/*
 * Screens live in a slot array indexed 1 to 23, with slot 0 left empty, and are shown through
 * shown_, a bottom-to-top list of raw pointers whose last entry is the top. Pushes and pops are
 * queued and applied by Update after the top screen's own update. A switch sets pending_ and runs
 * a fade-out. When an idle Update finds the fade ended in the out direction, every shown screen
 * leaves and the pending one is entered under a fade-in. Init must run before Update and Render,
 * and DetachRenderer and AttachRenderer bracket a renderer change.
 */
#include "game/screens/SceneManager.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "framework/platform/TGDataName.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/KeyEventHandler.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/ScreenFactory.h"
#include "game/screens/ScreenHost.h"
#include "game/world/library/GameCamera.h"
#include "ui/UIDraw.h"
#include "ui/UIDrawModule.h"
#include "ui/UIFont.h"
#include "ui/UIFontManager.h"

namespace {

constexpr const char* kFadeTexture = "textures/black.tga";

// Makes the textures of every font (base and the current scale's copy), leaving out the fonts
// only the front end uses when asked.
void LoadFontTextures(bool skipFrontEndOnly) {
    UIFontManager& fonts = UIFontManager::Instance();
    for (std::size_t i = 0; i < fonts.GetIndexCount(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        for (const bool baseOnly : {true, false}) {
            UIFont* font = fonts.GetFont(index, baseOnly);
            if (font != nullptr && !(skipFrontEndOnly && font->IsFrontEndOnly())) {
                font->LoadTextures();
            }
        }
    }
}

}  // namespace

SceneManager::SceneManager(ScreenHost& host) : host_(host) {}

SceneManager::~SceneManager() { DestroyScreens(); }

// --- Life -----------------------------------------------------------------------------------------

void SceneManager::CreateScreens() {
    camera_ = CreateGameCamera();
    // Each index 1 to 23 appears once; a slot already filled by SetScene is kept, so tests can put
    // their own screens in before this runs.
    static constexpr std::int32_t kOrder[] = {1,  3,  2,  6,  7, 8,  5,  9,  11, 10, 12, 13,
                                              14, 15, 16, 17, 4, 18, 19, 20, 21, 23, 22};
    for (const std::int32_t index : kOrder) {
        if (screens_[static_cast<std::size_t>(index)] == nullptr) {
            screens_[static_cast<std::size_t>(index)] = CreateScreen(index, *this);
        }
    }
    cursor_ = std::make_unique<MouseCursor>(host_);
    cursor_->Load();
}

void SceneManager::SetScene(std::int32_t index, std::unique_ptr<GameScene> scene) {
    if (index < 1 || index > kScreenCount) {
        return;
    }
    auto& slot = screens_[static_cast<std::size_t>(index)];
    // The old screen leaves and is taken off the stack before the assignment below deletes it, so
    // shown_ keeps no pointer to it; the new screen is neither entered nor shown.
    if (slot != nullptr) {
        slot->Leave();
        shown_.erase(std::remove(shown_.begin(), shown_.end(), slot.get()), shown_.end());
    }
    slot = std::move(scene);
}

void SceneManager::Init() {
    const std::int32_t before = GetTopSceneIndex();
    // A fresh start: screens still shown (a flow that ended under a dialog, its fade cut short)
    // leave, and what was asked of them is dropped, so the new flow's first screen stands alone.
    requests_.clear();
    LeaveAll();
    SgRenderer* renderer = host_.GetRenderer();
    if (camera_ == nullptr) {
        camera_ = CreateGameCamera();
    }
    camera_->SetRenderer(renderer);
    // The quad starts opaque black (alpha 1), so the fade-in below starts from black.
    MakeFadeQuad();
    if (cursor_ != nullptr) {
        cursor_->CreateTextures();
    }
    StartFadeIn();
    // Cleared before ShowNow so IsTransitionDone can turn true once the fade-in ends; with 0,
    // ShowNow finds no screen and nothing is shown.
    const std::int32_t pending = pending_;
    pending_ = 0;
    ShowNow(pending);
    TraceTopChange(before);
    UIDraw::SetRenderer(camera_.Get());
    const bool inMission = frontEnd_ != nullptr && frontEnd_->IsCurrentState(FrontEndModule::kMissionState);
    LoadFontTextures(inMission);
    host_.ResyncClock();
    // Made once and kept across Inits; Shutdown and DestroyScreens delete it.
    if (keyHandler_ == nullptr) {
        keyHandler_ = std::make_unique<KeyEventHandler>();
    }
}

void SceneManager::Update() { Update(host_.GetFrameTime()); }

void SceneManager::Update(float frameTime) {
    const std::int32_t before = GetTopSceneIndex();
    if (cursor_ != nullptr) {
        cursor_->Update();
    }
    // Idle only when no fade time was left on entry, so the frame in which the time reaches 0
    // still counts as fading and the switch happens on the following Update.
    const bool idle = StepFade(frameTime);
    const bool fadedOut = idle && fadeDirection_ == FADE_OUT;
    if (!shown_.empty()) {
        shown_.back()->Update(frameTime);
    }
    // Applied after the update, so requests the top screen made this frame take effect now, before
    // any faded-out change below.
    ApplyRequests();
    if (fadedOut) {
        // With pending 0 the direction stays FADE_OUT, so every later idle Update leaves whatever
        // is shown again until a fade-in starts.
        LeaveAll();
        if (pending_ != 0) {
            StartFadeIn();
            const std::int32_t pending = pending_;
            pending_ = 0;
            ShowNow(pending);
        }
    }
    // Once a frame at most, and only when the top changed: a switch through a fade is one line.
    TraceTopChange(before);
}

void SceneManager::Render() {
    // Between Shutdown or DetachRenderer and the next Init or AttachRenderer the camera has no
    // renderer, so nothing is drawn.
    SgRenderer* renderer = camera_ != nullptr ? camera_->GetRenderer() : nullptr;
    if (renderer == nullptr) {
        return;
    }
    camera_->BeginFrame();
    BeginUIFrame(camera_.Get());
    // A copy: a screen's drawing must not be disturbed by a change of the list.
    const std::vector<GameScene*> order = shown_;
    for (GameScene* scene : order) {
        scene->Draw();
    }
    if (!order.empty() && cursor_ != nullptr) {
        UIDraw::SetRenderer(camera_.Get());
        UIDraw::ResetTop();
        cursor_->Draw();
    }
    camera_->EndFrame();
    // fadeDrawn_ is set only by StepFade while a fade steps and by SwitchToScene, and it is
    // cleared after every Render. The quad is therefore drawn, in its own pass, only on frames
    // where a fade ran; once a fade-in has ended it is not drawn at all.
    if (fadeDrawn_ && fadeQuad_ != nullptr) {
        camera_->BeginFrame();
        fadeQuad_->Draw(*renderer);
        camera_->EndFrame();
    }
    fadeDrawn_ = false;
}

void SceneManager::Shutdown() {
    const std::int32_t before = GetTopSceneIndex();
    if (camera_ != nullptr && camera_->GetRenderer() != nullptr) {
        for (int i = 0; i < 2; ++i) {
            camera_->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
            camera_->DisplayFrame();
        }
    }
    // Every screen with a slot is told to leave, listed or not; the list is cleared only
    // afterwards.
    for (std::int32_t index = 1; index <= kScreenCount; ++index) {
        if (GameScene* scene = GetScene(index); scene != nullptr) {
            scene->Leave();
        }
    }
    shown_.clear();
    TraceTopChange(before);
    UIDraw::SetRenderer(nullptr);
    UIFontManager::Instance().ReleaseTextures(false);
    if (cursor_ != nullptr) {
        cursor_->ReleaseTextures();
    }
    fadeQuad_ = nullptr;
    if (camera_ != nullptr) {
        camera_->SetRenderer(nullptr);
    }
    keyHandler_.reset();
}

void SceneManager::DetachRenderer() {
    // Only while a renderer is bound: a second Detach, or one after Shutdown, does nothing and
    // leaves detached_ as it was.
    if (camera_ == nullptr || camera_->GetRenderer() == nullptr) {
        return;
    }
    detached_ = true;
    // Saved because the quad, which holds the alpha in its vertex colours, is released below.
    detachedFadeAlpha_ = GetFadeAlpha();
    UIDraw::SetRenderer(nullptr);
    UIFontManager::Instance().ReleaseTextures(false);
    if (cursor_ != nullptr) {
        cursor_->ReleaseTextures();
    }
    fadeQuad_ = nullptr;
    camera_->SetRenderer(nullptr);
}

void SceneManager::AttachRenderer() {
    if (!detached_) {
        return;
    }
    detached_ = false;
    camera_->SetRenderer(host_.GetRenderer());
    // The quad covers the new screen at the fade's present alpha.
    MakeFadeQuad();
    // MakeFadeQuad sets alpha 1; this puts back the saved alpha, e.g. 0.4 in mid-fade, until the
    // next StepFade recomputes it.
    SetFadeAlpha(detachedFadeAlpha_);
    if (cursor_ != nullptr) {
        cursor_->CreateTextures();
    }
    UIDraw::SetRenderer(camera_.Get());
    const bool inMission = frontEnd_ != nullptr && frontEnd_->IsCurrentState(FrontEndModule::kMissionState);
    LoadFontTextures(inMission);
}

void SceneManager::DestroyScreens() {
    for (std::int32_t index = 1; index <= kScreenCount; ++index) {
        auto& slot = screens_[static_cast<std::size_t>(index)];
        if (slot != nullptr) {
            slot->Leave();
            slot.reset();
        }
    }
    // Every member goes back to its constructor value except the host, front end, online front,
    // screen factor and detach state.
    shown_.clear();
    requests_.clear();
    cursor_.reset();
    fadeQuad_ = nullptr;
    camera_ = nullptr;
    keyHandler_.reset();
    fadeDirection_ = FADE_OUT;
    fadeDrawn_ = false;
    fadeTime_ = -1.0f;
    // As made: screens made again start at the title screen.
    pending_ = TITLE_SCREEN;
    world_ = nullptr;
}

// --- Requests -------------------------------------------------------------------------------------

bool SceneManager::PushScene(std::int32_t index) {
    // A screen on the stack, or one a queued push will put there, is refused; a queued pop that
    // removes it is counted, so a push after that pop is accepted.
    if (GetScene(index) == nullptr || WillBeShown(index)) {
        return false;
    }
    requests_.push_back({1, index});
    return true;
}

// Queued even when the stack is or will be empty; ApplyRequests then skips it.
void SceneManager::PopScene() { requests_.push_back({0, 0}); }

void SceneManager::SwitchToScene(std::int32_t index) {
    // 0 is accepted and means no screen: the fade-out then ends with every screen left and nothing
    // shown.
    if (index != 0 && GetScene(index) == nullptr) {
        return;
    }
    pending_ = index;
    // A time of exactly 0 in the out direction, meaning a fade-out that ended but was not yet
    // handled, also falls here, so the next Update switches without another fade.
    if (fadeDirection_ == FADE_OUT && fadeTime_ >= 0.0f) {
        // The running fade-out goes on; the new index replaces the old.
    } else if (fadeDirection_ == FADE_IN && fadeTime_ > 0.0f) {
        // Darkens again from the brightness the fade-in had reached.
        fadeDirection_ = FADE_OUT;
        // Brightness carries over: a fade-in with 0.2 s left has alpha 2 × 0.2 = 0.4, and the
        // fade-out starts at 0.5 − 0.2 = 0.3 s, giving alpha 2 × (0.5 − 0.3) = 0.4.
        fadeTime_ = kFadeSeconds - fadeTime_;
    } else {
        fadeDirection_ = FADE_OUT;
        // From no fade, an ended fade-in, or the constructor's −1, a full 0.5 s fade-out starts
        // from alpha 0.
        fadeTime_ = kFadeSeconds;
    }
    fadeDrawn_ = true;
}

void SceneManager::ShowNow(std::int32_t index) {
    GameScene* scene = GetScene(index);
    // Index 0 or an empty slot does nothing; a screen that is listed but no longer active is
    // entered again and moved to the top.
    if (scene == nullptr || IsLiveOnStack(scene)) {
        return;
    }
    PutOnTop(scene);
    host_.ResyncClock();
}

bool SceneManager::IsLiveOnStack(const GameScene* scene) const {
    return scene->IsActive() && std::find(shown_.begin(), shown_.end(), scene) != shown_.end();
}

void SceneManager::PutOnTop(GameScene* scene) {
    // A screen left behind the manager's back is still listed: it is listed once, anew.
    shown_.erase(std::remove(shown_.begin(), shown_.end(), scene), shown_.end());
    // Enter runs before the screen is listed, so during its Enter GetTopSceneIndex still gives the
    // previous top.
    scene->Enter(camera_.Get());
    shown_.push_back(scene);
}

bool SceneManager::HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) {
    if (shown_.empty()) {
        return false;
    }
    return shown_.back()->HandleWindowMessage(message, parameter);
}

void SceneManager::ApplyRequests() {
    // Requests made while these are applied (an Enter that pushes a dialog) wait for the next
    // frame, as they would if made during the update.
    std::deque<Request> requests;
    requests.swap(requests_);
    for (const Request& request : requests) {
        // Applied in queue order; a push of a screen that is already live is dropped rather than
        // entered twice.
        if (request.kind == 1) {
            GameScene* scene = GetScene(request.index);
            // A screen shown meanwhile (ShowNow) is not entered a second time.
            if (scene != nullptr && !IsLiveOnStack(scene)) {
                PutOnTop(scene);
            }
        } else if (!shown_.empty()) {
            GameScene* top = shown_.back();
            // Off the list before Leave runs, so the leaving screen is no longer counted as shown.
            shown_.pop_back();
            top->Leave();
        }
    }
}

void SceneManager::LeaveAll() {
    // Copied and cleared first, so each Leave sees an empty stack; screens leave bottom first.
    const std::vector<GameScene*> shown = shown_;
    shown_.clear();
    for (GameScene* scene : shown) {
        scene->Leave();
    }
}

// --- Reads ----------------------------------------------------------------------------------------

std::int32_t SceneManager::GetTopSceneIndex() const { return shown_.empty() ? 0 : shown_.back()->GetSceneIndex(); }

const char* SceneManager::GetSceneName(std::int32_t index) {
    static constexpr const char* kNames[kScreenCount + 1] = {"none",
                                                             "TitleScreen",
                                                             "Connecting",
                                                             "Instruction",
                                                             "Options",
                                                             "SelectCraft",
                                                             "Loading",
                                                             "Authenticate",
                                                             "Lobby",
                                                             "Waiting",
                                                             "Invite",
                                                             "WaitInvite",
                                                             "ServerDisconnect",
                                                             "AwardDialog",
                                                             "Debriefing",
                                                             "WaitForScore",
                                                             "HUD",
                                                             "WinLoss",
                                                             "QuitMissionDialog",
                                                             "QuitPromo",
                                                             "QueryStartSimulated",
                                                             "BrowserDialog",
                                                             "LobbyHelp",
                                                             "MessageDialog"};
    // Indices outside 1 to 23, the pointer's 24 included, give "none".
    return index >= 1 && index <= kScreenCount ? kNames[index] : kNames[0];
}

void SceneManager::TraceTopChange(std::int32_t before) const {
    const std::int32_t after = GetTopSceneIndex();
    if (after != before) {
        TGTRACE(TGTRACE_GAME_INTERFACE, "Screens: %s (%d) -> %s (%d)\n", GetSceneName(before), before,
                GetSceneName(after), after);
    }
}

GameScene* SceneManager::GetScene(std::int32_t index) const {
    if (index < 1 || index > kScreenCount) {
        return nullptr;
    }
    return screens_[static_cast<std::size_t>(index)].get();
}

bool SceneManager::IsShown(std::int32_t index) const {
    const GameScene* scene = GetScene(index);
    // A listed screen counts even when it was left directly; IsLiveOnStack also asks IsActive.
    return scene != nullptr && std::find(shown_.begin(), shown_.end(), scene) != shown_.end();
}

bool SceneManager::WillBeShown(std::int32_t index) const {
    const GameScene* scene = GetScene(index);
    if (scene == nullptr) {
        return false;
    }
    // The stack as the queue leaves it (a few entries at most): each entry with whether it is live
    // there, i.e. entered and not left since.
    std::vector<std::pair<const GameScene*, bool>> stack;
    for (const GameScene* shown : shown_) {
        stack.emplace_back(shown, shown->IsActive());
    }
    const auto live = [&stack](const GameScene* wanted) {
        return std::any_of(stack.begin(), stack.end(),
                           [wanted](const auto& entry) { return entry.first == wanted && entry.second; });
    };
    // Replays the queue as ApplyRequests will. For example, stack [Lobby] with queue [push
    // Waiting, pop] becomes [Lobby, Waiting] and then [Lobby], so WillBeShown(WAITING) is false.
    for (const Request& request : requests_) {
        if (request.kind == 1) {
            const GameScene* pushed = GetScene(request.index);
            if (pushed != nullptr && !live(pushed)) {
                std::erase_if(stack, [pushed](const auto& entry) { return entry.first == pushed; });
                stack.emplace_back(pushed, true);
            }
        } else if (!stack.empty()) {
            stack.pop_back();
        }
    }
    return live(scene);
}

// --- Fade -----------------------------------------------------------------------------------------

void SceneManager::StartFadeIn() {
    fadeDirection_ = FADE_IN;
    fadeTime_ = kFadeSeconds;
}

void SceneManager::ResetTransition() {
    // No-op when no fade runs; otherwise the quad jumps to the fade's end value (black for out,
    // clear for in), and the next Update treats the fade as idle.
    if (fadeTime_ > 0.0f) {
        fadeTime_ = 0.0f;
        SetFadeAlpha(fadeDirection_ == FADE_OUT ? 1.0f : 0.0f);
    }
}

bool SceneManager::StepFade(float frameTime) {
    if (fadeTime_ <= 0.0f) {
        return true;
    }
    fadeDrawn_ = true;
    fadeTime_ = std::max(0.0f, fadeTime_ - frameTime);
    // Alpha is 2 × elapsed for out and 2 × remaining for in, 0 to 1 over 0.5 s: e.g. a fade-out
    // with 0.1 s left has alpha 2 × 0.4 = 0.8.
    SetFadeAlpha(fadeDirection_ == FADE_OUT ? 2.0f * (kFadeSeconds - fadeTime_) : 2.0f * fadeTime_);
    return false;
}

void SceneManager::MakeFadeQuad() {
    // Black vertex colours draw black with or without the texture, so an installation without it
    // still fades to black (never to the white default texture).
    SgPointer<SgSourceTexture> black;
    const std::optional<std::string> path = TGDataName(kFadeTexture).ResolveDataPath();
    std::error_code error;
    // The error_code form of is_regular_file does not throw; a missing path just leaves the
    // texture null.
    if (path.has_value() && std::filesystem::is_regular_file(*path, error)) {
        const SgTexture::FormatPreferences preferences{2, 0, 3};
        black = SgSourceTexture::CreateFromFile(kFadeTexture, preferences);
    }
    const SgTexCoord coordinates[4] = {{0.0f, 0.75f}, {1.0f, 0.75f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    fadeQuad_ = UIDrawModule::CreateScreenQuad(black.Get(), coordinates);
    SgVector3* corners = fadeQuad_->GetVerticesForWrite();
    corners[0] = SgVector3(0.0f, 0.0f, 0.0f);
    corners[1] = SgVector3(1.0f, 0.0f, 0.0f);
    corners[2] = SgVector3(1.0f, 1.0f, 0.0f);
    corners[3] = SgVector3(0.0f, 1.0f, 0.0f);
    SetFadeAlpha(1.0f);
}

void SceneManager::SetFadeAlpha(float alpha) {
    if (fadeQuad_ == nullptr) {
        return;
    }
    SgRGBA* colors = fadeQuad_->GetColorsForWrite();
    for (int i = 0; i < 4; ++i) {
        colors[i] = SgRGBA(0.0f, 0.0f, 0.0f, alpha);
    }
}

float SceneManager::GetFadeAlpha() const {
    if (fadeQuad_ == nullptr) {
        return 1.0f;
    }
    // Reads the first corner only, since SetFadeAlpha keeps all four alike.
    return fadeQuad_->GetColors()[0].a;
}
