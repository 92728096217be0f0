// The client's settings at start-up: "config.cfg" read from the installation folder. A setting out
// of its range (or of another type) falls back to its default alone, with a trace line naming it,
// and every other section and entry of the file is kept and saved back; a file that holds no
// section at all is traced as damaged and gives the defaults; an empty file gives them quietly.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/config/TGConfig.h"
#include "game/app/ClientStartup.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace client_startup_test {

namespace {

using halvorn::test::ScopedDebugOutput;
using halvorn::test::ScopedTraceState;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

// What a player's file holds besides the game's own settings, as the client writes it: the
// sign-in, a callsign's awards and a high score, which a bad volume must not cost.
std::string PlayersOwn() {
    TGConfig own;
    own.SetString("Authenticate", "UserName", u"pilot");
    own.SetInt("Maverick", "WonAward1", 1);
    own.SetInt("Maverick", "WonAward3", 2);
    own.SetInt("HighScores", "HSValid0_0", 1);
    own.SetString("HighScores", "HSName0_0", u"Bolt");
    own.SetInt("HighScores", "HSScore0_0", 52000);
    const std::vector<std::uint8_t> bytes = own.Serialize();
    return std::string(bytes.begin(), bytes.end());
}

// The game's own settings, each with a value of its range other than its default.
struct Setting {
    const char* section;
    const char* key;
    std::int32_t value;
};
constexpr Setting kOwnValues[] = {
    {"Sound", "SFXVolume", 7},        {"Sound", "MusicVolume", 6},        {"Sound", "VoiceVolume", 5},
    {"Video", "FlightWidth", 800},    {"Video", "FlightHeight", 600},     {"Video", "ColorDepth", 16},
    {"GameSetting", "Difficulty", 2}, {"GameSetting", "ShowSubtitle", 0}, {"GameSetting", "ShowWebCam", 0},
};

// The settings file with `line` in place of the line of `key`.
std::string SettingsWith(const char* key, const std::string& line) {
    std::string file;
    const char* section = "";
    for (const Setting& setting : kOwnValues) {
        if (std::string_view(section) != setting.section) {
            section = setting.section;
            file += std::string("[") + section + "]\n";
        }
        file += std::string_view(setting.key) == key ? line
                                                     : std::string(setting.key) + "|" + std::to_string(setting.value);
        file += "\n";
    }
    return file;
}

// Loads the file in an installation folder of its own, with the trace captured.
class ClientStartupTest : public ::testing::Test {
protected:
    void Load(const std::string& file) {
        dir_.Write("config.cfg", file);
        ScopedWorkingDir here(dir_.Path());
        ScopedTraceState trace;
        ScopedDebugOutput sink([this](std::string_view text) { traced_.append(text); });
        loadedAsItWas_ = LoadSettings();
        saved_ = TGConfig::Instance().Serialize();
    }
    void TearDown() override { TGConfig::Instance().Clear(); }

    // The store as it was saved at exit, read back.
    void ReadSaved(TGConfig& config) const { config.Parse(saved_); }
    std::size_t Traced(std::string_view text) const {
        std::size_t count = 0;
        for (std::size_t at = traced_.find(text); at != std::string::npos; at = traced_.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    TempDir dir_;
    std::string traced_;
    bool loadedAsItWas_ = false;
    std::vector<std::uint8_t> saved_;
};

std::u16string WideAt(const TGConfig& config, const char* section, const char* key) {
    const TGString* text = config.GetString(section, key);
    return text != nullptr && text->GetBuffer() != nullptr ? std::u16string(text->GetBuffer()) : u"<none>";
}

TEST_F(ClientStartupTest, OneSettingOutOfItsRangeFallsBackAloneAndTheRestOfTheFileIsKept) {
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        std::string line;
        std::int32_t fallback;
    };
    const Case cases[] = {
        {"a negative volume", "Sound", "SFXVolume", "SFXVolume|-5", 10},
        {"a volume of 2^31-1", "Sound", "MusicVolume", "MusicVolume|2147483647", 10},
        {"a resolution of 0", "Video", "FlightWidth", "FlightWidth|0", 1024},
        {"difficulty 99", "GameSetting", "Difficulty", "Difficulty|99", 0},
        {"a value of 1 MB in place of a number", "Sound", "VoiceVolume", "VoiceVolume=" + std::string(1 << 20, '7'),
         10},
        {"a real in place of a whole number", "GameSetting", "ShowWebCam", "ShowWebCam+0.5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        traced_.clear();
        Load(SettingsWith(c.key, c.line) + PlayersOwn());

        EXPECT_FALSE(loadedAsItWas_);
        EXPECT_EQ(Traced(std::string(c.key) + " of [" + c.section + "] is not a whole number"), 1u) << traced_;
        EXPECT_EQ(Traced("damaged"), 0u) << traced_;
        TGConfig saved;
        ReadSaved(saved);
        EXPECT_EQ(saved.GetInt(c.section, c.key), c.fallback);
        // Every other setting keeps the file's value, the player's own sections included.
        for (const Setting& setting : kOwnValues) {
            if (std::string_view(setting.key) != c.key) {
                EXPECT_EQ(saved.GetInt(setting.section, setting.key), setting.value) << setting.key;
            }
        }
        EXPECT_EQ(WideAt(saved, "Authenticate", "UserName"), u"pilot");
        EXPECT_EQ(saved.GetInt("Maverick", "WonAward1"), 1);
        EXPECT_EQ(saved.GetInt("Maverick", "WonAward3"), 2);
        EXPECT_EQ(WideAt(saved, "HighScores", "HSName0_0"), u"Bolt");
        EXPECT_EQ(saved.GetInt("HighScores", "HSScore0_0"), 52000);
    }
}

TEST_F(ClientStartupTest, ASoundFileLoadsAsItIsWithoutATraceLine) {
    Load("[Sound]\nSFXVolume|0\n[Video]\nFlightWidth|16384\n" + PlayersOwn());
    EXPECT_TRUE(loadedAsItWas_);
    EXPECT_EQ(traced_, "");
    TGConfig saved;
    ReadSaved(saved);
    EXPECT_EQ(saved.GetInt("Sound", "SFXVolume"), 0);
    EXPECT_EQ(saved.GetInt("Video", "FlightWidth"), 16384);
    EXPECT_EQ(WideAt(saved, "Authenticate", "UserName"), u"pilot");
}

TEST_F(ClientStartupTest, AFileWithNoSectionIsTracedAsDamagedAndAnEmptyOneIsNot) {
    Load("SFXVolume|5\nthese bytes were never a settings file\n");
    EXPECT_FALSE(loadedAsItWas_);
    EXPECT_EQ(Traced("config.cfg is damaged"), 1u) << traced_;
    TGConfig saved;
    ReadSaved(saved);
    EXPECT_EQ(saved.GetInt("Sound", "SFXVolume"), 10);
    EXPECT_EQ(saved.GetInt("Video", "FlightWidth"), 1024);

    traced_.clear();
    Load("");
    EXPECT_TRUE(loadedAsItWas_);
    EXPECT_EQ(traced_, "");
    TGConfig fresh;
    ReadSaved(fresh);
    EXPECT_EQ(fresh.GetInt("Video", "FlightHeight"), 768);
}

}  // namespace

}  // namespace client_startup_test
