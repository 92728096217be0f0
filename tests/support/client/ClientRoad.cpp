/*
 * Drives one whole client run for an end-to-end test. The constructor swaps in test handlers for
 * graphics, message boxes and thread priority. Install runs the sample generators into the
 * installation folder and sets the window size. The test then queues steps (Then and helpers built
 * on it) and watches, and Run starts the client with Hooks, so that AfterFrame runs after every
 * frame. AfterFrame fires ready watches, then at most one ready step, and closes the window when a
 * step waits too long or the frame limit passes.
 */
#include "tests/support/client/ClientRoad.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/GameApplication.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "game/app/ClientStartup.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ThreadPriority.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "platform/dinput/SyntheticInput.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/support/ScopedState.h"
#include "tests/support/client/SampleInstallation.h"
#include "ui/UIControl.h"

namespace halvorn::test {

namespace fs = std::filesystem;

namespace {

// Only differences between readings are used, so the epoch does not matter.
double RoadSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Converting through unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string RoadLowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

// A performance counter that moves one frame's time after each frame. Within a frame it moves one
// tick a reading, so that the frame limiter's wait before the first frame ends.
struct ClientRoad::SteppedCounter final : platform::PerformanceCounterSource {
    // At 60 frames a second a frame is 100000 ticks. The counter installs itself as the process's
    // source and keeps the one before for its destructor.
    explicit SteppedCounter(int framesPerSecond) : step(kFrequency / framesPerSecond) {
        previous = platform::SetPerformanceCounterSource(this);
    }
    ~SteppedCounter() override { platform::SetPerformanceCounterSource(previous); }
    std::int64_t Frequency() const override { return kFrequency; }
    // Each reading moves one tick and returns the new count: the first reading after start gives
    // 6000001. The atomic is mutable because Count is const.
    std::int64_t Count() const override { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
    void NextFrame() { count.fetch_add(step, std::memory_order_relaxed); }

    // Divisible by every usual frame rate.
    static constexpr std::int64_t kFrequency = 6'000'000;
    const std::int64_t step;
    // Starts one second's worth of ticks in.
    mutable std::atomic<std::int64_t> count{kFrequency};
    platform::PerformanceCounterSource* previous = nullptr;
};

// What the road changes of the process, put back when it ends.
struct ClientRoad::Saved {
    platform::MessageBoxHandler box;
    platform::ThreadPriorityHandler priority;
};

// The client's own hooks, with the road's script after every frame.
class ClientRoad::Hooks final : public ClientHooks {
public:
    explicit Hooks(ClientRoad& road) : road_(road) {}
    // The client's own hooks run first, then the road's script.
    void AfterFrame(GameApplication& application) override {
        ClientHooks::AfterFrame(application);
        road_.AfterFrame(application);
    }

private:
    ClientRoad& road_;
};

ClientRoad::ClientRoad(ClientRoadOptions options) : options_(options), saved_(std::make_unique<Saved>()) {
    if (options_.glDevice) {
        platform::d3d8::SelectBackend(nullptr);
    } else {
        platform::d3d8::fake::ResetFake();
        platform::d3d8::SelectBackend(&platform::d3d8::fake::FakeBackend());
    }
    // Every message box is swallowed; the handler before it is kept in saved_ for the destructor.
    saved_->box = platform::SetMessageBoxHandler([](std::string_view, std::string_view) {});
    saved_->priority = platform::SetThreadPriorityHandler([] {
        platform::ThreadPriorityResult result;
        result.granted = true;
        return result;
    });
    RegisterAllClasses();
}

ClientRoad::~ClientRoad() {
    // Handlers come back in reverse order, and the backend is deselected whichever one was chosen.
    platform::SetThreadPriorityHandler(saved_->priority);
    platform::SetMessageBoxHandler(saved_->box);
    platform::d3d8::SelectBackend(nullptr);
}

std::string ClientRoad::Install() {
    std::vector<std::string> generators;
    if (!options_.generators.empty()) {
        for (const char* name : {"installgen", "gamegen", "frontendgen"}) {
            generators.push_back((options_.generators / name).string());
        }
    } else {
#if defined(HALVORN_INSTALLGEN_PROGRAM) && defined(HALVORN_FRONTENDGEN_PROGRAM) && defined(HALVORN_GAMEGEN_PROGRAM)
        generators = {HALVORN_INSTALLGEN_PROGRAM, HALVORN_GAMEGEN_PROGRAM, HALVORN_FRONTENDGEN_PROGRAM};
#else
        return "the sample generators are not part of this build";
#endif
    }
    if (!options_.gameContent) {
        // Index 1 is gamegen in both lists, so only the game content is left out.
        generators.erase(generators.begin() + 1);
    }
    for (const std::string& generator : generators) {
        // Stops at the first generator that fails. An empty string from Install means success.
        if (const int code = RunSampleGenerator(generator, install_.Path()); code != 0) {
            return generator + " ended with " + std::to_string(code);
        }
    }
    if (!SetGlobal("UIWidth", std::to_string(options_.width)) ||
        !SetGlobal("UIHeight", std::to_string(options_.height))) {
        return "data/globals.xml has no window size";
    }
    return "";
}

bool ClientRoad::SetGlobal(const std::string& element, const std::string& value) {
    return SetInstalledGlobal(install_, element, value);
}

bool ClientRoad::UseServer(const std::string& address, const std::string& publicKey) {
    const fs::path path = install_.Path() / "data" / "globals.xml";
    std::string xml = TempDir::Read(path);
    // When the key element is missing, an empty one goes right after </ServerIP> (11 characters
    // long), so SetGlobal has an element to fill.
    if (xml.find("<ServerPublicKey>") == std::string::npos) {
        const std::size_t end = xml.find("</ServerIP>");
        if (end == std::string::npos) {
            return false;
        }
        xml.insert(end + 11, "\n  <ServerPublicKey></ServerPublicKey>");
        install_.Write("data/globals.xml", xml);
    }
    return SetGlobal("ServerIP", address) && SetGlobal("ServerPublicKey", publicKey);
}

void ClientRoad::Then(std::string what, std::function<bool()> ready, std::function<void(GameApplication&)> act) {
    // The step takes allowNext_ as its own time limit, and the reset leaves later steps at 0,
    // which means the options' stepSeconds.
    steps_.push_back({std::move(what), std::move(ready), std::move(act), allowNext_});
    allowNext_ = 0.0;
}

void ClientRoad::Watch(std::string what, std::function<bool()> ready, std::function<void(GameApplication&)> act) {
    // A watch fires at most once and never holds up the steps.
    watches_.push_back({std::move(what), std::move(ready), std::move(act)});
}

void ClientRoad::WatchAndShoot(const std::string& what, std::function<bool()> ready, const std::string& name) {
    Watch(what, std::move(ready), [this, name](GameApplication& application) {
        SurfacePicture picture;
        if (Draw(application, picture)) {
            Keep(name, picture);
        }
    });
}

bool ClientRoad::Seen(const std::string& what) const {
    return std::any_of(watches_.begin(), watches_.end(),
                       [&what](const RoadWatch& watch) { return watch.what == what && watch.seen; });
}

void ClientRoad::WaitFor(std::string what, std::function<bool()> ready) {
    Then(std::move(what), std::move(ready), [](GameApplication&) {});
}

void ClientRoad::ClickAt(const std::string& what, std::function<bool()> ready,
                         std::function<std::pair<int, int>()> where) {
    // where() runs when the move step acts, so the position is taken when the click happens, not
    // when it is queued.
    Then(what + ": move", std::move(ready), [where](GameApplication& application) {
        const auto [x, y] = where();
        platform::dinput::PushMouseMotion(1, 1, application.GetMainWindow(), x, y);
    });
    Then(
        what + ": press", [] { return true; }, [](GameApplication&) { platform::dinput::PushMouseButton(0, true); });
    Then(
        what + ": release", [] { return true; }, [](GameApplication&) { platform::dinput::PushMouseButton(0, false); });
    // The click has been handled in the frame whose pointer update saw the release, and the next
    // step starts after that frame. On the real clock the loop's sleep before the next frame takes
    // the release, and that frame sees it; on a stepped clock the loop does not sleep, the next
    // frame's pump takes it and the frame after sees it. A pointer that is not updated lets the
    // road go on after three frames.
    auto checks = std::make_shared<int>(0);
    // The counter is shared by every copy of the lambda, so it counts readiness checks across
    // frames.
    WaitFor(what + ": handled", [checks] {
        const MouseCursor* cursor = RoadScreens().GetCursor();
        const std::int32_t state = cursor != nullptr ? cursor->GetButtonState(0) : MouseCursor::IDLE;
        return ++*checks >= 3 || state == MouseCursor::RELEASED || state == MouseCursor::CLICKED;
    });
}

void ClientRoad::ClickControl(const std::string& what, std::function<bool()> ready,
                              std::function<const UIControl*()> control) {
    // A missing control fails the expectation and sends the click to (-1, -1), so the road still
    // goes on.
    ClickAt(what, std::move(ready), [this, control, what] {
        const UIControl* found = control();
        EXPECT_NE(found, nullptr) << what;
        return found != nullptr ? CentreOf(*found) : std::pair<int, int>{-1, -1};
    });
}

void ClientRoad::PressKey(const std::string& what, std::function<bool()> ready, std::uint8_t keyCode) {
    Then(what + ": key down", std::move(ready),
         [keyCode](GameApplication&) { platform::dinput::PushKey(keyCode, true); });
    Then(
        what + ": key up", [] { return true; },
        [keyCode](GameApplication&) { platform::dinput::PushKey(keyCode, false); });
    // Two empty waits let two frames pass after the key goes up.
    for (int i = 0; i < 2; ++i) {
        WaitFor(what + ": handled", [] { return true; });
    }
}

void ClientRoad::Shoot(const std::string& what, std::function<bool()> ready, const std::string& name) {
    Then(what, std::move(ready), [this, name](GameApplication& application) {
        SurfacePicture picture;
        if (Draw(application, picture)) {
            Keep(name, picture);
        }
    });
}

void ClientRoad::CloseWindow(const std::string& what, std::function<bool()> ready) {
    Then(what, std::move(ready), [this](GameApplication& application) {
        // closing_ stops AfterFrame's time-out check while the window closes.
        closing_ = true;
        platform::PushWindowClose(application.GetMainWindow());
    });
}

int ClientRoad::Run(const char* commandLine) {
    const int exitCode = RunInFolder(commandLine);
    // Written from the tests' own folder, below which the screenshots lie.
    if (options_.glDevice) {
        // Draw keeps no picture without a GL device, so only GL runs have pictures to save.
        for (const auto& [name, picture] : pictures_) {
            EXPECT_TRUE(picture.SavePng(name)) << name;
        }
    }
    return exitCode;
}

int ClientRoad::RunInFolder(const char* commandLine) {
    sound_ = std::make_unique<platform::sound::FakeSoundLibrary>();
    // Room enough from the start, so that a long run's own notes do not move the program's
    // allocation figures.
    trace_.reserve(4096);
    // Debug output is cut into lines. "ab" followed by "c\nd" gives the line "abc" and keeps "d"
    // for the next call.
    screensSeen_.reserve(1024);
    platform::sound::ScopedSoundLibrary useSound(*sound_);
    ScopedWorkingDir inFolder(install_.Path());
    ScopedTraceState traceState;
    ScopedDebugOutput capture([this](std::string_view text) {
        partialLine_.append(text);
        for (std::size_t end = partialLine_.find('\n'); end != std::string::npos; end = partialLine_.find('\n')) {
            trace_.push_back(partialLine_.substr(0, end));
            partialLine_.erase(0, end + 1);
        }
    });
    // Globals are rebuilt in place, so each run starts from a fresh instance at the same address.
    Globals::Instance().~Globals();
    new (&Globals::Instance()) Globals;
    GameScene::SetPointerInUse(false);
    if (options_.clock == RoadClock::kStepped) {
        counter_ = std::make_unique<SteppedCounter>(options_.framesPerSecond);
    }
    Hooks hooks(*this);
    const int exitCode = RunClient(commandLine, hooks);
    // Resetting the counter puts the previous counter source back once the client returns.
    counter_.reset();
    // A last line without a newline is still kept.
    if (!partialLine_.empty()) {
        trace_.push_back(partialLine_);
        partialLine_.clear();
    }
    return exitCode;
}

void ClientRoad::AfterFrame(GameApplication& application) {
    if (++frames_ == 1) {
        // The offscreen window never gets the focus by itself; a player's window has it, and the
        // mouse and keyboard devices read only while it does.
        platform::dinput::PushFocusChange(application.GetMainWindow(), true);
    }
    const std::int32_t top = RoadScreens().GetTopSceneIndex();
    // Only changes are recorded: tops 0, 0, 3, 3, 0 give 0, 3, 0.
    if (screensSeen_.empty() || screensSeen_.back() != top) {
        screensSeen_.push_back(top);
    }
    // The next frame's time has come (also for frames a step's own action runs).
    if (counter_ != nullptr) {
        // Time moves before the acting_ check, so frames run inside a step's action advance the
        // clock as well.
        counter_->NextFrame();
    }
    // Sounds play out in about a frame's time per frame, as on a device (the recording library
    // would otherwise keep every sound playing and its handle lent).
    if (sound_ != nullptr) {
        // The max guards against a rate of 0 dividing by zero.
        sound_->AdvancePlays(1.0f / static_cast<float>(std::max(options_.framesPerSecond, 1)));
    }
    if (acting_) {
        // A frame run by a step's own action (a benchmark's loop): nothing more.
        return;
    }
    if (everyFrame) {
        everyFrame(application);
    }
    for (RoadWatch& watch : watches_) {
        // acting_ is set while a watch or step acts, so frames its action runs return early
        // instead of firing the road again.
        if (!watch.seen && watch.ready()) {
            watch.seen = true;
            std::printf("road: frame %d: seen: %s\n", frames_, watch.what.c_str());
            acting_ = true;
            watch.act(application);
            acting_ = false;
        }
    }
    const double now = RoadSeconds();
    // The first frame starts the first step's timer.
    if (stepSince_ < 0.0) {
        stepSince_ = now;
    }
    // At most one step runs per frame. The early return skips the time-out check for that frame.
    if (next_ < steps_.size() && steps_[next_].ready()) {
        RoadStep& step = steps_[next_++];
        // The road so far, for reading a failed run.
        std::printf("road: frame %d, %.1f s: %s\n", frames_, now - stepSince_, step.what.c_str());
        stepSince_ = now;
        acting_ = true;
        step.act(application);
        acting_ = false;
        return;
    }
    if (closing_) {
        return;
    }
    const bool stepTooLong =
        next_ < steps_.size() &&
        now - stepSince_ > (steps_[next_].seconds > 0.0 ? steps_[next_].seconds : options_.stepSeconds);
    if (stepTooLong || frames_ > options_.maxFrames) {
        // "the end" means every step ran but the frame limit passed.
        failedAt_ = next_ < steps_.size() ? steps_[next_].what : "the end";
        char waited[64];
        std::snprintf(waited, sizeof waited, ", waited %.1f s, frame %d", now - stepSince_, frames_);
        failedAt_ += " (top screen " + std::to_string(top) + ", fade " + std::to_string(RoadScreens().GetFadeTime()) +
                     waited + ")";
        if (options_.describe) {
            failedAt_ += "; " + options_.describe();
        }
        std::printf("road: gave up at %s\n", failedAt_.c_str());
        closing_ = true;
        platform::PushWindowClose(application.GetMainWindow());
    }
}

std::vector<std::string> ClientRoad::ErrorLines() const {
    std::vector<std::string> errors;
    for (const std::string& line : trace_) {
        // Matching is case-insensitive on substrings. A line is listed once, however many words it
        // holds.
        const std::string lower = RoadLowerCase(line);
        for (const char* word : {"error", "fail", "cannot", "could not", "not found", "invalid", "damaged"}) {
            if (lower.find(word) != std::string::npos) {
                errors.push_back(line);
                break;
            }
        }
    }
    return errors;
}

const SurfacePicture* ClientRoad::Picture(const std::string& name) const {
    // Keep never replaces a picture, so with duplicate names the first one kept is returned.
    for (const auto& [kept, picture] : pictures_) {
        if (kept == name) {
            return &picture;
        }
    }
    return nullptr;
}

std::pair<int, int> ClientRoad::ToWindow(double layoutX, double layoutY) const {
    // The layout is 640 wide, and one scale serves both axes. At width 1280, (100.4, 50) becomes
    // (201, 100).
    const double scale = static_cast<double>(options_.width) / 640.0;
    return {static_cast<int>(std::lround(layoutX * scale)), static_cast<int>(std::lround(layoutY * scale))};
}

std::pair<int, int> ClientRoad::CentreOf(const UIControl& control) const {
    // Halving in double keeps the half pixel: x 10 with width 5 gives a centre at 12.5 before
    // scaling.
    return ToWindow(control.GetX() + control.GetWidth() / 2.0, control.GetY() + control.GetHeight() / 2.0);
}

bool ClientRoad::Draw(GameApplication& application, SurfacePicture& picture) const {
    if (!options_.glDevice) {
        return false;
    }
    // A mission with a world draws itself; otherwise the screens are cleared and drawn.
    if (MissionFlow* mission = RoadMission(); mission != nullptr && mission->GetWorld() != nullptr) {
        mission->Draw();
    } else {
        RoadScreens().GetCamera()->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        RoadScreens().Render();
    }
    auto* renderer = static_cast<SgDX8Renderer*>(application.GetRenderer());
    return picture.Read(renderer->GetBackBuffer().color, static_cast<std::uint32_t>(options_.width),
                        static_cast<std::uint32_t>(options_.height));
}

void ClientRoad::ForgetRecordings() {
    if (sound_ != nullptr) {
        // Swapping with an empty vector frees the capacity as well as the entries.
        std::vector<std::string>().swap(sound_->calls);
    }
    if (!options_.glDevice) {
        std::vector<std::string>().swap(platform::d3d8::fake::Log());
    }
}

void ClientRoad::Keep(const std::string& name, const SurfacePicture& picture) { pictures_.emplace_back(name, picture); }

FrontEndModule& RoadFrontEnd() { return ClientHooks::GetFrontEnd(); }

SceneManager& RoadScreens() { return RoadFrontEnd().GetScreens(); }

GameScene* RoadTop() {
    const std::vector<GameScene*>& shown = RoadScreens().GetShown();
    return shown.empty() ? nullptr : shown.back();
}

bool RoadSettled(std::int32_t index) {
    // Settled means the given screen is on top, its fade is over, and the top scene exists and is
    // not busy.
    return RoadScreens().GetTopSceneIndex() == index && RoadScreens().GetFadeTime() <= 0.0f && RoadTop() != nullptr &&
           !RoadTop()->IsBusy();
}

MissionFlow* RoadMission() {
    auto* flow = dynamic_cast<MissionFlow*>(RoadFrontEnd().GetState(FrontEndModule::kMissionState));
    // The mission state counts only while it is the front end's current state.
    return flow != nullptr && RoadFrontEnd().GetCurrentState() == flow ? flow : nullptr;
}

std::string RoadNarrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        // Each non-ASCII unit becomes '?': u"é" gives "?".
        out += c < 128 ? static_cast<char>(c) : '?';
    }
    return out;
}

}  // namespace halvorn::test
