#include "tests/support/client/ClientXRoad.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/PngFile.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/client/SampleInstallation.h"

namespace halvorn::test {

namespace fs = std::filesystem;

namespace {

// A desktop's size, with room around the window the program opens.
constexpr int kXRoadScreenWidth = 1280;
constexpr int kXRoadScreenHeight = 1024;
// A word of the title the client gives its window (the string table's caption).
constexpr const char* kXRoadWindowTitle = "Halvorn";
// A hand's mouse reports a few pixels of movement at a time, about a thousand times a second.
constexpr int kXRoadGlideStep = 6;
constexpr auto kXRoadGlidePace = std::chrono::microseconds(1000);

// Pixels that differ clearly between two pictures of one size (all of them when the sizes differ).
int ChangedPixels(const platform::ScreenPicture& a, const platform::ScreenPicture& b) {
    if (a.bgrx.size() != b.bgrx.size()) {
        return a.width * a.height;
    }
    int changed = 0;
    for (std::size_t i = 0; i + 3 < a.bgrx.size(); i += 4) {
        int difference = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            difference += std::abs(static_cast<int>(a.bgrx[i + c]) - static_cast<int>(b.bgrx[i + c]));
        }
        changed += difference > 60 ? 1 : 0;
    }
    return changed;
}

}  // namespace

ClientXRoad::ClientXRoad(std::string program) : program_(std::move(program)) {}

ClientXRoad::~ClientXRoad() {
    if (process_ != 0 && !ended_) {
        int exitCode = 0;
        platform::KillProcess(process_);
        platform::WaitForProcess(process_, -1, &exitCode);
    }
    // The connection goes before the server it is connected to.
    input_.reset();
    display_.reset();
}

std::string ClientXRoad::Install(const std::vector<std::string>& installOptions) {
#if defined(HALVORN_INSTALLGEN_PROGRAM) && defined(HALVORN_FRONTENDGEN_PROGRAM) && defined(HALVORN_GAMEGEN_PROGRAM)
    for (const char* generator : {HALVORN_INSTALLGEN_PROGRAM, HALVORN_GAMEGEN_PROGRAM, HALVORN_FRONTENDGEN_PROGRAM}) {
        const bool installation = std::string_view(generator) == HALVORN_INSTALLGEN_PROGRAM;
        if (const int code = RunSampleGenerator(generator, install_.Path(),
                                                installation ? installOptions : std::vector<std::string>{});
            code != 0) {
            return std::string(generator) + " ended with " + std::to_string(code);
        }
    }
#else
    return "the sample generators are not part of this build";
#endif
    std::error_code error;
    const fs::path copy = install_.Path() / "halvorn";
    if (!fs::copy_file(program_, copy, fs::copy_options::overwrite_existing, error)) {
        return "the program " + program_ + " cannot be copied: " + error.message();
    }
    return "";
}

bool ClientXRoad::SetGlobal(const std::string& element, const std::string& value) {
    return SetInstalledGlobal(install_, element, value);
}

std::string ClientXRoad::Start(double seconds) {
    display_ = std::make_unique<XvfbDisplay>(kXRoadScreenWidth, kXRoadScreenHeight);
    if (!display_->Started()) {
        return "no virtual X display could be started";
    }
    input_ = std::make_unique<platform::XTestInput>(display_->Name());
    if (!input_->IsOpen()) {
        return "the display " + display_->Name() + " cannot be driven through XTest";
    }
    // As a player's desktop runs it: the real X server, no offscreen driver, no sound card.
    const std::string environment[] = {"DISPLAY=" + display_->Name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                       "ALSOFT_DRIVERS=null"};
    const fs::path program = install_.Path() / "halvorn";
    process_ = platform::StartProcess(program.string(), {}, install_.Path().c_str(), environment);
    if (process_ == 0) {
        return "the program cannot be started";
    }
    if (!WaitUntil([this] { return (window_ = input_->FindWindow(kXRoadWindowTitle)) != 0; }, seconds)) {
        return IsRunning() ? "no window with Halvorn in its title was shown"
                           : "the program ended before it showed a window";
    }
    // A focus given while the program still starts up can be lost on it (it then sleeps until its
    // window is activated): the focus is given once the first screen is up.
    if (!WaitUntil([this] { return Trace().find("Screens: none (0) -> ") != std::string::npos; }, seconds)) {
        return "the program showed no screen";
    }
    if (!input_->WindowRect(window_, rect_) || !input_->Focus(window_)) {
        return "the window cannot be given the focus";
    }
    // Then the mouse is moved to and fro until the program draws (its pointer follows the mouse);
    // while it does not, the focus is taken away and given again, as a click of a window manager
    // would.
    platform::ScreenPicture before;
    Capture(before);
    int moves = 0;
    const bool drawing = WaitUntil(
        [&] {
            if (++moves % 10 == 0) {
                input_->Focus(0);
                input_->Focus(window_);
            }
            MoveBy(moves % 2 == 0 ? 24 : -24, 0);
            Pause(0.1);
            platform::ScreenPicture now;
            const bool changed = Capture(now) && ChangedPixels(before, now) > 20;
            before = std::move(now);
            return changed;
        },
        seconds);
    if (!drawing) {
        return "the window stays still after it was given the focus";
    }
    return input_->FocusedWindow() == window_ ? "" : "the window did not keep the focus";
}

// --- Waiting -------------------------------------------------------------------------------------

bool ClientXRoad::WaitUntil(const std::function<bool()>& condition, double seconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= giveUp || !IsRunning()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ClientXRoad::Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// --- The trace -----------------------------------------------------------------------------------

std::string ClientXRoad::Trace() const { return TempDir::Read(install_.Path() / "app.log"); }

std::string ClientXRoad::TraceLine(std::string_view text, std::size_t from) const {
    const std::string trace = Trace();
    for (std::size_t found = trace.find(text, from); found != std::string::npos;) {
        const std::size_t start = trace.rfind('\n', found);
        const std::size_t lineStart = start == std::string::npos ? 0 : start + 1;
        const std::size_t end = trace.find('\n', found);
        // Only whole lines: one still being written is read again on the next look.
        if (end == std::string::npos) {
            return "";
        }
        if (lineStart >= from) {
            return trace.substr(lineStart, end - lineStart);
        }
        found = trace.find(text, end);
    }
    return "";
}

std::string ClientXRoad::WaitForTraceLine(std::string_view text, std::size_t from, double seconds) {
    std::string line;
    WaitUntil([&] { return !(line = TraceLine(text, from)).empty(); }, seconds);
    return line;
}

// --- The window ----------------------------------------------------------------------------------

platform::ScreenRect ClientXRoad::Window() {
    if (input_ == nullptr) {
        return rect_;
    }
    if (!input_->WindowRect(window_, rect_)) {
        // Made anew: found again by its title, and given the focus it had.
        window_ = input_->FindWindow(kXRoadWindowTitle);
        if (input_->WindowRect(window_, rect_)) {
            input_->Focus(window_);
        }
    }
    return rect_;
}

bool ClientXRoad::Capture(platform::ScreenPicture& picture) {
    return input_ != nullptr && input_->Capture(Window(), picture);
}

bool ClientXRoad::Save(const std::string& name, const platform::ScreenPicture& picture) {
    const std::string path = (ScreenshotFolder() / ("xroad-" + name + ".png")).string();
    return platform::WritePngFile(path.c_str(), static_cast<std::uint32_t>(picture.width),
                                  static_cast<std::uint32_t>(picture.height), platform::PngPixels::kBGRX8,
                                  picture.bgrx.data(), static_cast<std::size_t>(picture.width) * 4);
}

bool ClientXRoad::Shoot(const std::string& name, platform::ScreenPicture* picture) {
    platform::ScreenPicture taken;
    if (!Capture(taken) || !Save(name, taken)) {
        return false;
    }
    if (picture != nullptr) {
        *picture = std::move(taken);
    }
    return true;
}

// --- Input ---------------------------------------------------------------------------------------

void ClientXRoad::Glide(int x, int y) {
    if (input_ == nullptr) {
        return;
    }
    const platform::ScreenRect window = Window();
    const int toX = window.x + x;
    const int toY = window.y + y;
    int atX = 0;
    int atY = 0;
    if (!input_->PointerAt(atX, atY)) {
        return;
    }
    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(toX - atX, toY - atY) / kXRoadGlideStep)));
    for (int step = 1; step <= steps; ++step) {
        input_->MoveTo(atX + (toX - atX) * step / steps, atY + (toY - atY) * step / steps);
        input_->Sync();
        std::this_thread::sleep_for(kXRoadGlidePace);
    }
}

void ClientXRoad::Click(int x, int y, int button) {
    Glide(x, y);
    // Held for a few frames, as a finger does: the program sees the press and the release in
    // frames of their own.
    Pause(0.05);
    Button(button, true);
    Pause(0.08);
    Button(button, false);
}

void ClientXRoad::MoveBy(int dx, int dy) {
    if (input_ != nullptr) {
        input_->MoveBy(dx, dy);
        input_->Sync();
    }
}

void ClientXRoad::Button(int button, bool down) {
    if (input_ != nullptr) {
        input_->Button(button, down);
        input_->Sync();
    }
}

bool ClientXRoad::Key(const char* name) {
    if (input_ == nullptr || !input_->Key(name, true)) {
        return false;
    }
    input_->Sync();
    Pause(0.08);
    input_->Key(name, false);
    input_->Sync();
    return true;
}

// --- The end -------------------------------------------------------------------------------------

bool ClientXRoad::IsRunning() {
    if (process_ == 0) {
        return false;
    }
    if (!ended_ && platform::WaitForProcess(process_, 0, &exitCode_)) {
        ended_ = true;
    }
    return !ended_;
}

int ClientXRoad::WaitForExit(double seconds) {
    if (process_ == 0) {
        return -1;
    }
    if (!ended_ && platform::WaitForProcess(process_, static_cast<int>(seconds * 1000.0), &exitCode_)) {
        ended_ = true;
    }
    return ended_ ? exitCode_ : -1;
}

}  // namespace halvorn::test
