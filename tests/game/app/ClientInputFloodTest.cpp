// The client program under a flood of input from another program on its display, sent through
// XTest: tens of thousands of pointer motions a second across its window's edge, pointer motions
// inside it as fast as the display takes them with a word typed into them, or key presses as fast
// as the display takes them. The program lives through the flood (a key typed behind a backlog of
// motions once killed it), and a SIGTERM or the window's close request that comes during the flood
// still ends it in its own order (exit code 0) while the flood goes on. The bound is generous (a
// busy machine runs the display, the flood and the program): the check is that the program ends,
// not how fast. The program's memory before, at the height of the flood and when it ends is printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "platform/XTestInput.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/client/ClientXRoad.h"

namespace client_input_flood_test {

namespace {

using halvorn::test::ClientXRoad;
using Clock = std::chrono::steady_clock;

#ifdef HALVORN_CLIENT_PROGRAM
constexpr const char* kClient = HALVORN_CLIENT_PROGRAM;
#else
constexpr const char* kClient = nullptr;
#endif

// Pointer motions across the edge: above the rate at which the program once fell behind for good
// (about 10,000 motions a second). Motions inside and keys: as fast as the display takes them (the
// program fell behind under keys at about 87,000 presses and releases a second, and died of a key
// typed into 20,000 motions a second).
constexpr long kMotionsPerSecond = 50000;
constexpr long kAsFastAsTaken = 10000000;
// Inside the window: each motion a mouse's report of 300 pixels one way or the other.
constexpr int kInsideStep = 300;
// Typed into the flood of motions inside the window this long after it began.
constexpr const char* kTypedIntoTheFlood = "abcdefgh";
constexpr auto kTypedAfter = std::chrono::seconds(1);
// Events sent between two waits for the display to have handled them.
constexpr int kBurst = 300;
// How long the flood runs before the request to end, and how long the program gets to end.
constexpr auto kFloodBefore = std::chrono::seconds(3);
constexpr auto kEndBound = std::chrono::seconds(20);

enum class Flood { kPointerAcrossTheEdge, kPointerInsideWithTyping, kKeys };
enum class Ending { kSigterm, kCloseRequest };

struct FloodCase {
    const char* name;
    Flood flood;
    Ending ending;
};

// The resident memory of a process in kB (0 when it cannot be read).
long ResidentKb(int process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// Sends the flood at a steady rate, a burst at a time, from the thread that calls Step.
class Flooder {
public:
    Flooder(platform::XTestInput& input, Flood flood, const platform::ScreenRect& window)
        : input_(input), flood_(flood), window_(window), start_(Clock::now()) {}

    // Sends the events due by now, then waits until the display has handled them.
    void Step() {
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        const long due =
            static_cast<long>(seconds * (flood_ == Flood::kPointerAcrossTheEdge ? kMotionsPerSecond : kAsFastAsTaken));
        if (flood_ == Flood::kPointerInsideWithTyping && sent_ == 0) {
            input_.MoveTo(window_.x + window_.width / 2, window_.y + window_.height / 2);
        }
        for (int i = 0; i < kBurst && sent_ < due; ++i, ++sent_) {
            switch (flood_) {
                case Flood::kPointerAcrossTheEdge:
                    // Just outside and just inside the window's left edge, half way down.
                    input_.MoveTo(window_.x + ((sent_ % 2) == 0 ? -2 : 2), window_.y + window_.height / 2);
                    break;
                case Flood::kPointerInsideWithTyping: {
                    // To and fro about the middle, so the pointer stays inside.
                    const int dx = (sent_ % 2) == 0 ? kInsideStep : -kInsideStep;
                    const int dy = (sent_ % 4) < 2 ? kInsideStep / 2 : -kInsideStep / 2;
                    input_.MoveBy(dx, dy);
                    break;
                }
                case Flood::kKeys:
                    input_.Key("Shift_L", (sent_ % 2) == 0);
                    break;
            }
        }
        if (flood_ == Flood::kPointerInsideWithTyping && !typed_ && Clock::now() - start_ >= kTypedAfter) {
            for (const char* key = kTypedIntoTheFlood; *key != '\0'; ++key) {
                const char name[2] = {*key, '\0'};
                input_.Key(name, true);
                input_.Key(name, false);
            }
            typed_ = true;
        }
        input_.Sync();
        if (sent_ >= due) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    long Sent() const { return sent_; }
    double Rate() const {
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        return seconds > 0.0 ? static_cast<double>(sent_) / seconds : 0.0;
    }

private:
    platform::XTestInput& input_;
    Flood flood_;
    platform::ScreenRect window_;
    Clock::time_point start_;
    long sent_ = 0;
    bool typed_ = false;
};

class ClientInputFloodTest : public ::testing::TestWithParam<FloodCase> {};

TEST_P(ClientInputFloodTest, TheRequestToEndIsKeptWhileTheFloodGoesOn) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the client program draws on the software rasteriser, run in the unsanitised build";
    }
    if (kClient == nullptr) {
        GTEST_SKIP() << "the client program is not part of this build";
    }
    const FloodCase& floodCase = GetParam();
    ClientXRoad road(kClient);
    ASSERT_EQ(road.Install(), "");
    ASSERT_EQ(road.Start(), "");
    platform::XTestInput& input = road.Input();
    const platform::XWindowId window = input.FindWindow("Halvorn");
    ASSERT_NE(window, 0u);
    const int process = input.WindowProcess(window);
    ASSERT_GT(process, 0) << "the window names no process";
    const long before = ResidentKb(process);

    Flooder flooder(input, floodCase.flood, road.Window());
    long peak = before;
    const auto floodStart = Clock::now();
    while (Clock::now() - floodStart < kFloodBefore && road.IsRunning()) {
        flooder.Step();
        peak = std::max(peak, ResidentKb(process));
    }
    ASSERT_TRUE(road.IsRunning()) << "the program ended under the flood before it was asked to, with "
                                  << road.WaitForExit(0.0);

    if (floodCase.ending == Ending::kSigterm) {
        platform::EndProcess(process);
    } else {
        ASSERT_TRUE(input.CloseWindow(window)) << "the window takes no close request";
    }
    const auto asked = Clock::now();
    while (road.IsRunning() && Clock::now() - asked < kEndBound) {
        flooder.Step();
        peak = std::max(peak, ResidentKb(process));
    }
    const double toEnd = std::chrono::duration<double>(Clock::now() - asked).count();
    const bool endedInTheFlood = !road.IsRunning();
    const double rate = flooder.Rate();
    // Once the flood has stopped, a program that did not end is given a little more time, to tell
    // "late" from "never".
    const int exitCode = road.WaitForExit(endedInTheFlood ? 0.0 : 10.0);
    std::printf("[ flood    ] %s: %.0f events/s (%ld sent); resident %ld kB before, %ld kB at most; %s after %.2f s\n",
                floodCase.name, rate, flooder.Sent(), before, peak,
                endedInTheFlood ? "ended during the flood" : "still running in the flood", toEnd);
    EXPECT_TRUE(endedInTheFlood) << "still running " << toEnd << " s after it was asked to end, under "
                                 << static_cast<long>(rate) << " events a second";
    EXPECT_EQ(exitCode, 0) << "-1: it did not end even after the flood stopped";
}

INSTANTIATE_TEST_SUITE_P(
    Floods, ClientInputFloodTest,
    ::testing::Values(FloodCase{"PointerSigterm", Flood::kPointerAcrossTheEdge, Ending::kSigterm},
                      FloodCase{"PointerClose", Flood::kPointerAcrossTheEdge, Ending::kCloseRequest},
                      FloodCase{"PointerInsideTypedIntoSigterm", Flood::kPointerInsideWithTyping, Ending::kSigterm},
                      FloodCase{"PointerInsideTypedIntoClose", Flood::kPointerInsideWithTyping, Ending::kCloseRequest},
                      FloodCase{"KeysSigterm", Flood::kKeys, Ending::kSigterm},
                      FloodCase{"KeysClose", Flood::kKeys, Ending::kCloseRequest}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace client_input_flood_test
