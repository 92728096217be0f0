// Signing in through the real X server, as a person does: the test game server runs on a free port
// with a key of its own, the `halvorn` program runs on a virtual display (Xvfb) in a sample
// installation pinned to that server, and it is driven only by real X events (XTest).
//
// Title -> "Play Online" -> a click on the user name, "pilot" typed key by key while the pointer
// wanders between the keys (over the password, the buttons, empty space) -> Tab, a wrong password
// typed the same way -> Login: refused, the error shows in red -> a click on the password, the wrong
// one erased, "secret" typed -> Login: the server asks for a callsign, "Maverick" typed (Shift for
// the capital) -> Verify -> the craft selection -> Back -> Quit -> the quit pictures clicked
// through -> exit code 0. The server's record must hold exactly what was typed: a lost key, a focus
// that followed the pointer or a Tab undone would change it. A picture of every step is kept as
// <build>/screenshots/xroad-signin-<nn>-<what>.png (xroad-failed-signin-... for a failed one).
//
// A second road signs in while the program stands still (stopped, as a slow load or a busy machine
// stops it) and a mouse moves a thousand times a second: the user name, Tab and the password wait
// behind thousands of motions, and all of it must arrive once the program goes on (such a backlog
// with a key in it once killed the program).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/AsymmetricKey.h"
#include "net/Socket.h"
#include "platform/Process.h"
#include "platform/XTestInput.h"
#include "samples/frontend/FrontEndData.h"
#include "samples/frontend/FrontEndLayouts.h"
#include "samples/frontend/UIAtlas.h"
#include "samples/frontend/UILayoutRecipe.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"
#include "tests/support/client/ClientXRoad.h"

namespace client_x_sign_in_road_test {

namespace {

namespace fe = halvorn::samples::frontend;
using halvorn::test::ClientXRoad;
using halvorn::test::TempDir;
using platform::ScreenPicture;

#ifdef HALVORN_CLIENT_PROGRAM
constexpr const char* kClient = HALVORN_CLIENT_PROGRAM;
#else
constexpr const char* kClient = nullptr;
#endif
#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kServer = nullptr;
#endif

// The layouts' own coordinate space, which the client scales to its window's width.
constexpr double kLayoutWidth = 640.0;
// The test server's built-in accounts take this password and refuse any other.
constexpr const char* kUserName = "pilot";
constexpr const char* kWrongPassword = "mistake";
constexpr const char* kPassword = "secret";
constexpr const char* kCallsign = "Maverick";

// A rectangle of the window: left and top inside, right and bottom outside.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The pixels of `box` (clipped to the picture) for which `wanted(r, g, b)` holds, row by row.
template <typename Wanted>
std::vector<int> RowCounts(const ScreenPicture& picture, Box box, Wanted wanted) {
    std::vector<int> rows;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, picture.height); ++y) {
        int count = 0;
        for (int x = std::max(box.left, 0); x < std::min(box.right, picture.width); ++x) {
            const std::uint8_t* p = picture.bgrx.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
            count += wanted(p[2], p[1], p[0]) ? 1 : 0;
        }
        rows.push_back(count);
    }
    return rows;
}
// The light text of menus and entries on their dark background; the error text's red.
bool Light(int r, int g, int b) { return r + g + b > 420; }
bool ErrorRed(int r, int g, int b) { return r >= 120 && r > g + 50 && r > b + 50; }

// The sample front end's layouts, as the generator writes them into the installation.
class Layouts {
public:
    Layouts() : atlas_(fe::FrontEndFonts{}.bold), layouts_(fe::BuildFrontEndLayouts(atlas_)) {}
    const fe::ControlRecipe* Find(const std::string& layout, const std::string& control) const {
        for (const fe::LayoutRecipe& recipe : layouts_) {
            for (const fe::ControlRecipe& candidate : recipe.controls) {
                if (recipe.name == layout && candidate.name == control) {
                    return &candidate;
                }
            }
        }
        return nullptr;
    }

private:
    fe::UIAtlas atlas_;
    std::vector<fe::LayoutRecipe> layouts_;
};

// The test game server with its built-in script on a free port of 127.0.0.1, with a key of its
// own whose public half the installation pins.
class TestServer {
public:
    TestServer() = default;
    ~TestServer() {
        if (process_ != 0) {
            int exitCode = 0;
            platform::KillProcess(process_);
            platform::WaitForProcess(process_, -1, &exitCode);
        }
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Empty on success, else what failed.
    std::string Start() {
        HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
        {
            HNet::Socket probe(HNet::SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 1024, 1024, false, true);
            port_ = probe.isValid() ? probe.getBoundAddress().port : 0;
        }
        if (!key->isValid() || port_ == 0) {
            return "no key or no free port";
        }
        const auto blob = key->getPrivateKey().bytes();
        keyFile_ = dir_.Write("server.key", std::string(reinterpret_cast<const char*>(blob.data()), blob.size()));
        record_ = dir_.File("record.txt");
        const std::vector<std::string> arguments = {"--key", keyFile_,   "--port", std::to_string(port_), "--record",
                                                    record_, "--puzzle", "0",      "--run-time",          "300"};
        process_ = platform::StartProcess(kServer, arguments, dir_.Path().c_str());
        for (int waited = 0; process_ != 0 && waited < 10000; waited += 10) {
            if (Record().find("listening") != std::string::npos) {
                return "";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "the server did not start listening";
    }
    const std::string& KeyFile() const { return keyFile_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Record() const { return TempDir::Read(record_); }

private:
    TempDir dir_;
    std::string keyFile_;
    std::string record_;
    std::uint16_t port_ = 0;
    platform::ProcessId process_ = 0;
};

// One step's outcome: empty when it passed, else why not.
using Outcome = std::string;

class ClientXSignInRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (halvorn::test::kSanitized || kClient == nullptr || kServer == nullptr) {
            GTEST_SKIP() << "the client program runs on the software rasteriser in the unsanitised build";
        }
        ASSERT_EQ(server_.Start(), "");
        road_ = std::make_unique<ClientXRoad>(kClient);
        ASSERT_EQ(road_->Install({"--server-key", server_.KeyFile()}), "");
        ASSERT_TRUE(road_->SetGlobal("ServerIP", server_.Address()));
    }

    // Runs a step; a failed one is reported with its picture and the server's record, and the road
    // cannot go on after it (false).
    bool Step(const std::string& name, const std::function<Outcome()>& body) {
        char shot[64];
        std::snprintf(shot, sizeof shot, "signin-%02d-%s", ++stepNumber_, name.c_str());
        const Outcome outcome = body();
        if (outcome.empty()) {
            road_->Shoot(shot);
            return true;
        }
        road_->Shoot(std::string("failed-") + shot);
        ADD_FAILURE() << "step " << shot << " failed: " << outcome << "\n  picture: <build>/screenshots/xroad-failed-"
                      << shot << ".png\n  server record:\n"
                      << server_.Record();
        return false;
    }

    // --- Where things are, in window pixels ---
    Box BoxOf(const std::string& layout, const std::string& control) {
        const double scale = road_->Window().width / kLayoutWidth;
        const fe::ControlRecipe* found = layouts_.Find(layout, control);
        EXPECT_NE(found, nullptr) << layout << " has no " << control;
        if (found == nullptr) {
            return Box{};
        }
        return Box{static_cast<int>(std::lround(found->x * scale)), static_cast<int>(std::lround(found->y * scale)),
                   static_cast<int>(std::lround((found->x + found->width) * scale)),
                   static_cast<int>(std::lround((found->y + found->height) * scale))};
    }
    void ClickControl(const std::string& layout, const std::string& control) {
        const Box box = BoxOf(layout, control);
        road_->Click((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }
    // Clicks the title menu's entry `index` (of its five), found by the rows of its light text.
    Outcome ClickMenuEntry(std::size_t index) {
        ScreenPicture picture;
        const Box menu = BoxOf("TitleScreen", "MainMenu");
        if (!road_->Capture(picture)) {
            return "the window cannot be read";
        }
        std::vector<std::pair<int, int>> entries;  // first and last row
        int row = menu.top;
        for (const int count : RowCounts(picture, menu, Light)) {
            if (count >= 3 && (entries.empty() || row > entries.back().second + 3)) {
                entries.emplace_back(row, row);
            } else if (count >= 3) {
                entries.back().second = row;
            }
            ++row;
        }
        // Specks (a laser's glow, the pointer's tip) are no entries.
        std::erase_if(entries, [](const std::pair<int, int>& e) { return e.second - e.first < 5; });
        if (entries.size() != 5) {
            return "the title menu shows " + std::to_string(entries.size()) + " entries, not 5";
        }
        road_->Click((menu.left + menu.right) / 2, (entries[index].first + entries[index].second) / 2);
        return "";
    }

    // Waits for the trace's line of the change to `screen` after `from`, then until the window
    // stands still (its fade-in has ended) unless the screen moves by itself.
    Outcome WaitForScreen(const std::string& screen, std::size_t from, bool still = true) {
        if (road_->WaitForTraceLine("-> " + screen, from, 15.0).empty()) {
            return "the screen " + screen + " did not come (" +
                   (road_->IsRunning() ? "the program runs" : "the program ended") + ")";
        }
        if (!still) {
            ClientXRoad::Pause(0.6);  // its fade-in
            return "";
        }
        ScreenPicture previous;
        int calm = 0;
        const bool settled = road_->WaitUntil(
            [&] {
                ScreenPicture now;
                if (!road_->Capture(now)) {
                    return false;
                }
                int changed = 0;
                for (std::size_t i = 0; i + 3 < now.bgrx.size() && now.bgrx.size() == previous.bgrx.size(); i += 4) {
                    const int change = std::abs(now.bgrx[i] - previous.bgrx[i]) +
                                       std::abs(now.bgrx[i + 1] - previous.bgrx[i + 1]) +
                                       std::abs(now.bgrx[i + 2] - previous.bgrx[i + 2]);
                    changed += change > 24 ? 1 : 0;
                }
                calm = !previous.bgrx.empty() && changed * 200 < now.width * now.height ? calm + 1 : 0;
                previous = std::move(now);
                ClientXRoad::Pause(0.1);
                return calm >= 2;
            },
            10.0);
        return settled ? "" : screen + " did not come to rest";
    }

    // Types `text` on the keyboard (capitals with Shift) into the entry that has it; before each
    // key the pointer glides to another spot of the sign-in (the other entries, the buttons, empty
    // space), never onto `focused` itself: the text reaches it by the keyboard's focus alone.
    Outcome TypeWandering(const std::string& text, const std::string& focused) {
        std::vector<Box> spots;
        for (const char* control :
             {"PasswordEntry", "LoginButton", "UserNameEntry", "BackButton", "CallsignEntry", "ErrorString"}) {
            if (control != focused) {
                spots.push_back(BoxOf("Authenticate", control));
            }
        }
        for (const char c : text) {
            const Box& spot = spots[spotTurn_++ % spots.size()];
            road_->Glide((spot.left + spot.right) / 2, (spot.top + spot.bottom) / 2);
            const bool capital = c >= 'A' && c <= 'Z';
            const char name[2] = {static_cast<char>(capital ? c - 'A' + 'a' : c), '\0'};
            if (capital) {
                road_->Input().Key("Shift_L", true);
                road_->Input().Sync();
            }
            const bool typed = road_->Key(name);
            if (capital) {
                road_->Input().Key("Shift_L", false);
                road_->Input().Sync();
            }
            if (!typed) {
                return std::string("the keyboard has no key ") + name;
            }
        }
        // The program handles what was typed within a few frames.
        ClientXRoad::Pause(0.15);
        return "";
    }
    int ErrorRedPixels() {
        ScreenPicture picture;
        int red = 0;
        if (road_->Capture(picture)) {
            for (const int count : RowCounts(picture, BoxOf("Authenticate", "ErrorString"), ErrorRed)) {
                red += count;
            }
        }
        return red;
    }
    // Clicks `button` of the sign-in and waits for the trace's line that holds `answer`, then for
    // the sign-in shown again.
    Outcome LoginAndWaitFor(const char* button, const std::string& answer) {
        const std::size_t mark = road_->TraceMark();
        ClickControl("Authenticate", button);
        if (road_->WaitForTraceLine(answer, mark, 10.0).empty()) {
            return "the trace shows no \"" + answer + "\"";
        }
        return WaitForScreen("Authenticate", mark);
    }

    // A mouse's reports a thousand times a second for `seconds`, a few pixels to and fro about
    // where the pointer is.
    void MouseAtAThousandHertz(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (int report = 0; std::chrono::steady_clock::now() < end; ++report) {
            road_->Input().MoveBy((report % 2) == 0 ? 4 : -4, (report % 4) < 2 ? 3 : -3);
            road_->Input().Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Keys of the words, typed one by one.
    bool TypeKeys(const std::string& text) {
        for (const char c : text) {
            const char name[2] = {c, '\0'};
            if (!road_->Key(name)) {
                return false;
            }
        }
        return true;
    }

    TestServer server_;
    Layouts layouts_;
    std::unique_ptr<ClientXRoad> road_;
    int stepNumber_ = 0;
    std::size_t spotTurn_ = 0;
};

TEST_F(ClientXSignInRoadTest, SigningInWithTheRealKeyboardWhileThePointerWanders) {
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(road_->Start(), "");
    std::size_t mark = 0;
    int redBefore = 0;

    bool go = Step("title", [&] { return WaitForScreen("TitleScreen (1)", 0); });
    go = go && Step("sign-in", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickMenuEntry(0); !o.empty()) {
                 return o;
             }
             Outcome o = WaitForScreen("Authenticate", mark);
             redBefore = ErrorRedPixels();
             return o;
         });
    go = go && Step("user-name-typed", [&] {
             ClickControl("Authenticate", "UserNameEntry");
             return TypeWandering(kUserName, "UserNameEntry");
         });
    go = go && Step("wrong-password-typed", [&] {
             road_->Key("Tab");
             return TypeWandering(kWrongPassword, "PasswordEntry");
         });
    go = go && Step("refused", [&]() -> Outcome {
             if (Outcome o = LoginAndWaitFor("LoginButton", "Network: the login was refused"); !o.empty()) {
                 return o;
             }
             const int red = ErrorRedPixels();
             return red >= redBefore + 50 ? ""
                                          : "the sign-in shows no refusal (" + std::to_string(red) +
                                                " red pixels where it goes, " + std::to_string(redBefore) + " before)";
         });
    go = go && Step("right-password-typed", [&] {
             // The refusal gave the keyboard back to the user name: the password is clicked and the
             // wrong one erased.
             ClickControl("Authenticate", "PasswordEntry");
             for (std::size_t i = 0; i < std::string(kWrongPassword).size(); ++i) {
                 road_->Key("BackSpace");
             }
             return TypeWandering(kPassword, "PasswordEntry");
         });
    go = go && Step("callsign-typed", [&]() -> Outcome {
             if (Outcome o = LoginAndWaitFor("LoginButton", "Network: the login was accepted"); !o.empty()) {
                 return o;
             }
             return TypeWandering(kCallsign, "CallsignEntry");
         });
    go = go && Step("craft-selection", [&] {
             mark = road_->TraceMark();
             ClickControl("Authenticate", "VerifyCallsignButton");
             // The craft turns on its stand: the screen never stands still.
             return WaitForScreen("SelectCraft", mark, false);
         });
    go = go && Step("back-to-title", [&] {
             mark = road_->TraceMark();
             ClickControl("SelectCraft", "BackButton");
             return WaitForScreen("TitleScreen (1)", mark);
         });
    go = go && Step("quit", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickMenuEntry(4); !o.empty()) {
                 return o;
             }
             return WaitForScreen("QuitPromo", mark);
         });
    // The quit pictures each take a click once they let the pointer act; the last one's click ends
    // the program.
    if (go) {
        const Box window{0, 0, road_->Window().width, road_->Window().height};
        for (int click = 0; click < 40 && road_->IsRunning(); ++click) {
            road_->Click(window.right / 2, window.bottom / 2);
            road_->WaitForExit(0.4);
        }
        EXPECT_EQ(road_->WaitForExit(10.0), 0) << "the program did not end well after the quit pictures";
    }

    // What the server heard: exactly what was typed, in order.
    const std::string record = server_.Record();
    std::size_t at = 0;
    for (const std::string& line :
         {std::string("recv 0x800007 buffer wsz \"") + kUserName + "\" wsz \"" + kWrongPassword + "\"",
          std::string("recv 0x800007 buffer wsz \"") + kUserName + "\" wsz \"" + kPassword + "\"",
          std::string("recv 0x800009 wstring \"") + kCallsign + "\""}) {
        at = record.find(line, at);
        ASSERT_NE(at, std::string::npos) << "the server's record lacks, or has out of order: " << line << "\n"
                                         << record;
    }
    // The trace stays in the installation: no password goes into it.
    EXPECT_EQ(road_->Trace().find(kWrongPassword), std::string::npos);
    std::printf("xroad: the sign-in road took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

TEST_F(ClientXSignInRoadTest, WhatIsTypedWhileTheProgramStandsStillArrivesWhole) {
    ASSERT_EQ(road_->Start(), "");
    const platform::XWindowId window = road_->Input().FindWindow("Halvorn");
    const int process = road_->Input().WindowProcess(window);
    ASSERT_GT(process, 0) << "the window names no process";
    std::size_t mark = 0;

    bool go = Step("stall-title", [&] { return WaitForScreen("TitleScreen (1)", 0); });
    go = go && Step("stall-sign-in", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickMenuEntry(0); !o.empty()) {
                 return o;
             }
             return WaitForScreen("Authenticate", mark);
         });
    go = go && Step("stall-typed-while-stopped", [&]() -> Outcome {
             ClickControl("Authenticate", "UserNameEntry");
             const Box empty = BoxOf("Authenticate", "ErrorString");
             road_->Glide((empty.left + empty.right) / 2, (empty.top + empty.bottom) / 2);
             ClientXRoad::Pause(0.3);
             if (!platform::SuspendProcess(process)) {
                 return "the program cannot be stopped";
             }
             MouseAtAThousandHertz(2.0);
             const bool typed = TypeKeys(kUserName);
             MouseAtAThousandHertz(2.0);
             const bool tabbed = road_->Key("Tab");
             const bool typedPassword = TypeKeys(kPassword);
             MouseAtAThousandHertz(1.0);
             if (!platform::ResumeProcess(process)) {
                 return "the program cannot go on";
             }
             if (!typed || !tabbed || !typedPassword) {
                 return "the keyboard lacks a key";
             }
             // It catches up within a few frames.
             ClientXRoad::Pause(1.5);
             return road_->IsRunning() ? "" : "the program ended when it went on";
         });
    go = go && Step("stall-signed-in",
                    [&]() -> Outcome { return LoginAndWaitFor("LoginButton", "Network: the login was accepted"); });
    if (go) {
        ASSERT_TRUE(road_->Input().CloseWindow(window));
        EXPECT_EQ(road_->WaitForExit(20.0), 0) << "the program did not end well on the window's close";
    }
    const std::string login = std::string("recv 0x800007 buffer wsz \"") + kUserName + "\" wsz \"" + kPassword + "\"";
    EXPECT_NE(server_.Record().find(login), std::string::npos) << "the server's record lacks " << login << "\n"
                                                               << server_.Record();
}

}  // namespace

}  // namespace client_x_sign_in_road_test
