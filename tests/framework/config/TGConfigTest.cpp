#include "framework/config/TGConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "framework/memory/TGMemory.h"
#include "tests/support/TempDir.h"

namespace tg_config_test {

namespace {

using halvorn::test::TempDir;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A wide text as the plain form stores it: 16-bit little-endian characters.
std::string Utf16le(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::u16string Wide(const TGString* s) {
    return s != nullptr && s->GetBuffer() != nullptr ? s->GetBuffer() : u"<null>";
}

std::string Narrow(const TGConfig& config, const char* section, const char* key) {
    const TGConfig::Value* value = config.FindValue(section, key);
    if (value == nullptr || value->type != TGConfig::TYPE_NARROW || value->narrow == nullptr) {
        return "<none>";
    }
    return value->narrow;
}

// A file in the plain form, built byte by byte, loads to the values its lines hold.
TEST(TGConfigTest, LoadsThePlainFormByteByByte) {
    const std::string file = std::string("before any section|7\n") +  // ignored: no section yet
                             "[Video]\n"
                             "FlightWidth|1024\n"
                             "Gamma+1.500000\n"
                             "Title = two words \n" +
                             "UserName-" + Utf16le(u"Joe\u00e9\u5b57") + "\n" + "Empty-" + std::string(2, '\0') + "\n" +
                             "\n"
                             "[Sound]\r\n"
                             "SFXVolume|-10 trailing\n"
                             "Both|x=y\n"
                             "a comment line is skipped\n"
                             "\n";
    TGConfig config;
    config.Parse(Bytes(file));

    EXPECT_EQ(config.GetSectionCount(), 2u);
    EXPECT_EQ(config.GetInt("Video", "FlightWidth"), 1024);
    EXPECT_EQ(config.GetInt("VIDEO", "flightwidth"), 1024);  // names ignore letter case
    const TGConfig::Value* gamma = config.FindValue("Video", "Gamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->type, TGConfig::TYPE_REAL);
    EXPECT_FLOAT_EQ(gamma->real, 1.5f);
    // Keys keep their blanks; values lose the outer ones.
    EXPECT_EQ(Narrow(config, "Video", "Title "), "two words");
    EXPECT_FALSE(config.HasKey("Video", "Title"));
    EXPECT_EQ(Wide(config.GetString("Video", "UserName")), u"Joe\u00e9\u5b57");
    EXPECT_EQ(Wide(config.GetString("Video", "Empty")), u"");
    EXPECT_EQ(config.GetInt("Sound", "SFXVolume"), -10);
    // "=" wins over "|": narrow text whose key ends at the "=".
    EXPECT_EQ(Narrow(config, "Sound", "Both|x"), "y");
    EXPECT_FALSE(config.HasKey("Sound", "a comment line is skipped"));
    EXPECT_FALSE(config.HasKey("Video", "before any section"));
}

// The reading rules of single lines, each in a section of its own.
TEST(TGConfigTest, PlainLineRules) {
    struct Case {
        const char* name;
        std::string lines;
        const char* key;
        bool present;
    };
    const std::vector<Case> cases = {
        {"a bracket in an entry line ends the section", "A|1\nB[|2\nC|3\n", "C", false},
        {"the bracketed line is not an entry", "A|1\nB[|2\nC|3\n", "B[", false},
        {"a comment with a minus sign becomes wide text", "no value - here\n", "no value ", true},
        {"a line without separator is skipped", "just words\n", "just words", false},
        {"entries before the end of the section stay", "A|1\nB[|2\n", "A", true},
    };
    for (const Case& c : cases) {
        TGConfig config;
        config.Parse(Bytes(std::string("[S]\n") + c.lines));
        EXPECT_EQ(config.HasKey("S", c.key), c.present) << c.name;
    }
}

TEST(TGConfigTest, LastLineWithoutLineFeedIsLoaded) {
    TempDir dir;
    const std::string path = dir.Write("config.cfg", "[GameSetting]\nDifficulty|2\nShowWebCam|1");
    TGConfig config;
    ASSERT_TRUE(config.Load(path.c_str()));
    EXPECT_EQ(config.GetInt("GameSetting", "Difficulty"), 2);
    EXPECT_EQ(config.GetInt("GameSetting", "ShowWebCam"), 1);
}

TEST(TGConfigTest, LoadReportsMissingFilesAndKeepsEntries) {
    TempDir dir;
    TGConfig config;
    config.SetInt("Sound", "SFXVolume", 3);
    EXPECT_FALSE(config.Load(dir.File("missing.cfg").c_str()));
    EXPECT_FALSE(config.Load(nullptr));
    EXPECT_EQ(config.GetInt("Sound", "SFXVolume"), 3);

    // Loading merges: existing entries of other keys stay, loaded ones replace theirs.
    const std::string path = dir.Write("config.cfg", "[Sound]\nMusicVolume|4\nSFXVolume|9\n\n");
    config.SetInt("Sound", "VoiceVolume", 5);
    ASSERT_TRUE(config.Load(path.c_str()));
    EXPECT_EQ(config.GetInt("Sound", "SFXVolume"), 9);
    EXPECT_EQ(config.GetInt("Sound", "MusicVolume"), 4);
    EXPECT_EQ(config.GetInt("Sound", "VoiceVolume"), 5);

    const std::string empty = dir.Write("empty.cfg", "");
    TGConfig fresh;
    EXPECT_TRUE(fresh.Load(empty.c_str()));
    EXPECT_EQ(fresh.GetSectionCount(), 0u);
}

// Entries the plain form can hold are saved in exactly that form, without a header.
TEST(TGConfigTest, SavesThePlainForm) {
    struct Case {
        const char* name;
        void (*fill)(TGConfig&);
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty store", [](TGConfig&) {}, ""},
        {"integer", [](TGConfig& c) { c.SetInt("Video", "FlightWidth", 1024); }, "[Video]\nFlightWidth|1024\n\n"},
        {"negative integer", [](TGConfig& c) { c.SetInt("Video", "X", -5); }, "[Video]\nX|-5\n\n"},
        {"wide text", [](TGConfig& c) { c.SetString("Authenticate", "UserName", u"Jo\u00e9"); },
         "[Authenticate]\nUserName-" + Utf16le(u"Jo\u00e9") + "\n\n"},
        {"empty wide text", [](TGConfig& c) { c.SetString("A", "K", u""); }, std::string("[A]\nK-\0\0\n\n", 10)},
        {"empty section", [](TGConfig& c) { c.FindOrCreateSection("Lonely"); }, "[Lonely]\n\n"},
    };
    for (const Case& c : cases) {
        TGConfig config;
        c.fill(config);
        const std::vector<std::uint8_t> bytes = config.Serialize();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected) << c.name;
    }
}

// Sections and entries are written in the order of their maps: bucket (h = h * 33 + c over the
// name in capitals, (h & 0xFFFF) mod 37) first, then insertion order within a bucket. For the
// default settings: GameSetting 9, Video 14, Sound 27; ShowWebCam 3, Difficulty 11,
// ShowSubtitle 18; FlightHeight 2, FlightWidth 31, ColorDepth 31; SFXVolume 7, MusicVolume 33,
// VoiceVolume 36.
TEST(TGConfigTest, SavesInTheOrderOfTheMaps) {
    TGConfig config;
    config.SetInt("Sound", "SFXVolume", 10);
    config.SetInt("Sound", "MusicVolume", 10);
    config.SetInt("Sound", "VoiceVolume", 10);
    config.SetInt("Video", "FlightWidth", 1024);
    config.SetInt("Video", "FlightHeight", 768);
    config.SetInt("Video", "ColorDepth", 32);
    config.SetInt("GameSetting", "Difficulty", 0);
    config.SetInt("GameSetting", "ShowSubtitle", 1);
    config.SetInt("GameSetting", "ShowWebCam", 1);
    const std::vector<std::uint8_t> bytes = config.Serialize();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "[GameSetting]\nShowWebCam|1\nDifficulty|0\nShowSubtitle|1\n\n"
              "[Video]\nFlightHeight|768\nFlightWidth|1024\nColorDepth|32\n\n"
              "[Sound]\nSFXVolume|10\nMusicVolume|10\nVoiceVolume|10\n\n");
}

TEST(TGConfigTest, RealsKeepSixDecimals) {
    TGConfig config;
    config.Parse(Bytes("[S]\nR+0.1234567\nBig+1e10\n\n"));
    TGConfig again;
    again.Parse(config.Serialize());
    const std::vector<std::uint8_t> first = config.Serialize();
    EXPECT_EQ(again.Serialize(), first);
    const std::string text(first.begin(), first.end());
    EXPECT_NE(text.find("R+0.123457\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Big+10000000000.000000\n"), std::string::npos) << text;
}

// Names and values that the plain form cannot hold come back whole, under their own key.
TEST(TGConfigTest, HostileNamesAndValuesSurviveSaveLoadSave) {
    struct Case {
        std::string section;
        std::string key;
        std::u16string value;
    };
    const std::vector<Case> cases = {
        {"GameSetting", "name=with=equals", u"a=b|c+d-e"},
        {"HighScores", "HSName1_2", u"ACE"},
        {"HighScores", "HSName1-2", u"minus in the key"},
        {"Sec]tion", "key", u"section name with a bracket"},
        {"[Sec", "key[", u"[not a section]"},
        {"line\nbreak", "key\r\nbreak", u"value\nwith\rbreaks"},
        {"S", "cjk", u"\u5b57\u7c73\u5b57"},  // bytes 0x5B ('[') and 0x7C ('|')
        {"S", "controls", u"\u0a0d\u0d0a\u000a\u3d2b"},
        {"S", "password", u"\uff00\uff3d\uff5b\uff7c\uff0a\uff0d\uffff"},
        {"S", "surrogates", u"\xd800\xdfff\xdbff"},
        {"S", "zero high bytes", u"A\u0100\u0200B"},
        {"S", "blanks", u"  padded  "},
        {"S", "euro", u"\u20ac\u2000"},
        {"S", "\\starts with the escape", u"\\x41\\u0041\\"},
        {"S", "header", u"#HalvornConfig 2"},
        {"S", "", u"empty key"},
        {"", "empty section", u"x"},
        {"S", "empty value", u""},
        {"S", "long", std::u16string(3000, u'\u5b57')},
        {"Player \u00e9", "\x01\x7f\xff", u"bytes outside ASCII in names"},
    };
    TempDir dir;
    const std::string path = dir.File("config.cfg");
    TGConfig all;
    for (const Case& c : cases) {
        TGConfig config;
        config.SetString(c.section.c_str(), c.key.c_str(), c.value.c_str());
        all.SetString(c.section.c_str(), c.key.c_str(), c.value.c_str());
        ASSERT_TRUE(config.Save(path.c_str())) << c.key;
        const std::string first = TempDir::Read(path);

        TGConfig loaded;
        ASSERT_TRUE(loaded.Load(path.c_str())) << c.key;
        EXPECT_EQ(Wide(loaded.GetString(c.section.c_str(), c.key.c_str())), c.value) << c.key;
        EXPECT_EQ(loaded.GetSectionCount(), 1u) << c.key;
        ASSERT_TRUE(loaded.Save(path.c_str())) << c.key;
        EXPECT_EQ(TempDir::Read(path), first) << c.key;
    }

    // All together, in one file.
    ASSERT_TRUE(all.Save(path.c_str()));
    const std::string first = TempDir::Read(path);
    TGConfig loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    for (const Case& c : cases) {
        EXPECT_EQ(Wide(loaded.GetString(c.section.c_str(), c.key.c_str())), c.value) << c.key;
    }
    ASSERT_TRUE(loaded.Save(path.c_str()));
    EXPECT_EQ(TempDir::Read(path), first);
}

// Entries the plain form cannot hold are saved as escaped lines, byte for byte: the header line
// first, "\S" for a section name, "\I", "\R", "\N" and "\W" for entries, "\xHH" for a name or
// narrow byte outside the printable ASCII range or one of "\", "=", "[", "]", and "\uHHHH" for
// such a wide character. Lines the plain form holds stay plain in the same file.
TEST(TGConfigTest, SavesEscapedLinesByteForByte) {
    struct Case {
        const char* name;
        void (*fill)(TGConfig&);
        std::string expected;
    };
    const std::string header = std::string(TGConfig::kHeader) + "\n";
    const std::vector<Case> cases = {
        {"bracket in a section name", [](TGConfig& c) { c.SetInt("Sec]tion", "key", 5); },
         header + "\\SSec\\x5Dtion\nkey|5\n\n"},
        {"separator in an integer key", [](TGConfig& c) { c.SetInt("S", "a|b", 7); }, header + "[S]\n\\Ia|b=7\n\n"},
        // Reals and narrow texts come only from files; these are read with lower-case and
        // needless escapes, which are written back in the one form.
        {"equals sign in a real key",
         [](TGConfig& c) { c.Parse(Bytes(std::string(TGConfig::kHeader) + "\n[S]\n\\Rk\\x3dx=2.25\n")); },
         header + "[S]\n\\Rk\\x3Dx=2.250000\n\n"},
        {"narrow text with a control byte and brackets",
         [](TGConfig& c) { c.Parse(Bytes(std::string(TGConfig::kHeader) + "\n[S]\n\\N\\x4Fdd\\x3Dkey=\\x01 [x] \n")); },
         header + "[S]\n\\NOdd\\x3Dkey=\\x01 \\x5Bx\\x5D \n\n"},
        {"wide text with a line break", [](TGConfig& c) { c.SetString("S", "w", u"a\nb\u00e9"); },
         header + "[S]\n\\Ww=a\\u000Ab\\u00E9\n\n"},
        {"backslash in a wide key", [](TGConfig& c) { c.SetString("S", "\\k", u"v"); },
         header + "[S]\n\\W\\x5Ck=v\n\n"},
    };
    for (const Case& c : cases) {
        TGConfig config;
        c.fill(config);
        const std::vector<std::uint8_t> bytes = config.Serialize();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected) << c.name;
        TGConfig loaded;
        loaded.Parse(bytes);
        EXPECT_EQ(loaded.Serialize(), bytes) << c.name;
    }
}

TEST(TGConfigTest, RandomNamesAndTextsSurviveSaveLoadSave) {
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    auto narrow = [&] {
        std::string s(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : s) {
            c = static_cast<char>(byte(random));
        }
        return s;
    };
    TGConfig config;
    std::vector<std::tuple<std::string, std::string, std::u16string, std::int32_t>> entries;
    for (int i = 0; i < 300; ++i) {
        const std::string section = narrow() + "#" + std::to_string(i % 7);
        const std::string key = narrow() + "#" + std::to_string(i);  // unique whatever the letter case
        std::u16string value(static_cast<std::size_t>(length(random)), u' ');
        for (char16_t& c : value) {
            c = static_cast<char16_t>(unit(random));
        }
        const auto number = static_cast<std::int32_t>(random());
        config.SetString(section.c_str(), key.c_str(), value.c_str());
        config.SetInt(section.c_str(), (key + "n").c_str(), number);
        entries.emplace_back(section, key, value, number);
    }
    const std::vector<std::uint8_t> first = config.Serialize();
    TGConfig loaded;
    loaded.Parse(first);
    for (const auto& [section, key, value, number] : entries) {
        EXPECT_EQ(Wide(loaded.GetString(section.c_str(), key.c_str())), value);
        EXPECT_EQ(loaded.GetInt(section.c_str(), (key + "n").c_str()), number);
    }
    EXPECT_EQ(loaded.Serialize(), first);
}

TEST(TGConfigTest, LoadedNarrowAndRealEntriesSaveBackUnchanged) {
    const std::string file =
        std::string(TGConfig::kHeader) + "\n[S]\nName=plain text\n\\NOdd\\x3Dkey=\\x01 [x] \nR+2.250000\n\n";
    TGConfig config;
    config.Parse(Bytes(file));
    EXPECT_EQ(Narrow(config, "S", "Name"), "plain text");
    EXPECT_EQ(Narrow(config, "S", "Odd=key"), "\x01 [x] ");
    TGConfig again;
    again.Parse(config.Serialize());
    EXPECT_EQ(Narrow(again, "S", "Odd=key"), "\x01 [x] ");
    EXPECT_EQ(again.Serialize(), config.Serialize());
}

TEST(TGConfigTest, MalformedEscapedLinesAreSkipped) {
    const std::string file = std::string(TGConfig::kHeader) +
                             "\n[S]\n\\IBad=12x\n\\WZero=\\u0000\n\\WBadEscape=\\q\n\\Q=1\n\\WGood=ok\\u00E9\n";
    TGConfig config;
    config.Parse(Bytes(file));
    EXPECT_FALSE(config.HasKey("S", "Bad"));
    EXPECT_FALSE(config.HasKey("S", "Zero"));
    EXPECT_FALSE(config.HasKey("S", "BadEscape"));
    EXPECT_EQ(Wide(config.GetString("S", "Good")), u"ok\u00e9");
}

TEST(TGConfigTest, EscapedLinesNeedTheHeader) {
    // Without the header a backslash line is an ordinary plain line.
    TGConfig config;
    config.Parse(Bytes("[S]\n\\IKey=5\n"));
    EXPECT_EQ(Narrow(config, "S", "\\IKey"), "5");
}

TEST(TGConfigTest, SaveChecksTheNameAndNeverLeavesHalfAFile) {
    TempDir dir;
    TGConfig config;
    config.SetInt("Video", "ColorDepth", 32);
    for (const char* name : {"config.CFG", "cfg", "config.txt", "config.cfg.bak"}) {
        EXPECT_FALSE(config.Save(dir.File(name).c_str())) << name;
        EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
    }
    EXPECT_FALSE(config.Save(nullptr));

    // A write that cannot happen leaves the old file as it was.
    const std::string path = dir.Write("config.cfg", "[Video]\nColorDepth|16\n\n");
    std::filesystem::create_directory(path + ".tmp");
    EXPECT_FALSE(config.Save(path.c_str()));
    EXPECT_EQ(TempDir::Read(path), "[Video]\nColorDepth|16\n\n");
    std::filesystem::remove(path + ".tmp");
    EXPECT_TRUE(config.Save(path.c_str()));
    EXPECT_EQ(TempDir::Read(path), "[Video]\nColorDepth|32\n\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(TGConfigTest, TypedAccessAndRemoval) {
    TGConfig config;
    config.SetString("Authenticate", "UserName", u"pilot");
    EXPECT_EQ(config.GetInt("Authenticate", "UserName"), 0);
    EXPECT_EQ(config.GetString("Authenticate", "Missing"), nullptr);
    EXPECT_EQ(config.GetString("Missing", "UserName"), nullptr);
    EXPECT_TRUE(config.HasKey("authenticate", "USERNAME"));

    // A setter turns an entry of another type into its own.
    config.SetInt("Authenticate", "UserName", 4);
    EXPECT_EQ(config.GetString("Authenticate", "UserName"), nullptr);
    EXPECT_EQ(config.GetInt("Authenticate", "UserName"), 4);

    config.SetString("Authenticate", "Callsign", static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(Wide(config.GetString("Authenticate", "Callsign")), u"");

    config.RemoveKey("Authenticate", "username");
    config.RemoveKey("Authenticate", "never there");
    config.RemoveKey("Nowhere", "x");
    EXPECT_FALSE(config.HasKey("Authenticate", "UserName"));
    EXPECT_TRUE(config.HasKey("Authenticate", "Callsign"));

    config.SetInt(nullptr, "k", 1);
    config.SetInt("s", nullptr, 1);
    EXPECT_EQ(config.GetInt(nullptr, "k"), 0);
    config.Clear();
    EXPECT_EQ(config.GetSectionCount(), 0u);
}

}  // namespace

// A file made to put every section and every key into one bucket of its map loads whole (each
// entry found under its own key) and saves back byte for byte: within a bucket the order is that
// of the file.
TEST(TGConfigTest, EntriesCraftedIntoOneBucketLoadAndKeepTheirOrder) {
    std::vector<std::string> names;
    for (int i = 0; names.size() < 20000; ++i) {
        std::string name = "Key" + std::to_string(i);
        if (TGTIndexedStringMap<int>::BucketOf(name.c_str(), 37) == 5) {
            names.push_back(std::move(name));
        }
    }
    std::string text;
    for (std::size_t i = 0; i < 2000; ++i) {
        text += "[" + names[i] + "]\nv|" + std::to_string(i) + "\n\n";
    }
    text += "[Big]\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += names[i] + "|" + std::to_string(i) + "\n";
    }
    text += "\n";
    TGConfig config;
    config.Parse(Bytes(text));
    ASSERT_EQ(config.GetSectionCount(), 2001u);
    for (const std::size_t i : {std::size_t{0}, std::size_t{777}, names.size() - 1}) {
        EXPECT_EQ(config.GetInt("BIG", names[i].c_str()), static_cast<std::int32_t>(i)) << names[i];
    }
    EXPECT_EQ(config.GetInt(names[1999].c_str(), "V"), 1999);
    // "Big" lies in bucket 12, after the others.
    ASSERT_EQ(TGTIndexedStringMap<int>::BucketOf("Big", 37), 12u);
    const std::vector<std::uint8_t> saved = config.Serialize();
    EXPECT_TRUE(std::string(saved.begin(), saved.end()) == text);
}

// A store's sections, entries and keys live in one arena: removing and adding keys reuses the
// memory of the removed ones, a store cleared and loaded again takes no new memory, and the end of
// the store gives every byte back.
TEST(TGConfigTest, RemovedEntriesMakeRoomForNewOnesAndAStoreLoadsAgainInItsOwnMemory) {
    const auto bytesInUse = [] { return TGGetAllocationStats().bytesInUse; };
    std::vector<std::string> keys;
    std::string file = "[Section]\n";
    for (int i = 0; i < 1000; ++i) {
        keys.push_back("a key long enough to be kept outside its node " + std::to_string(i));
        file += keys.back() + "|" + std::to_string(i) + "\n";
    }
    const std::vector<std::uint8_t> bytes = Bytes(file);
    const std::uint32_t start = bytesInUse();
    {
        TGConfig config;
        for (const std::string& key : keys) {
            config.SetInt("Section", key.c_str(), 0);
        }
        const std::uint32_t filled = bytesInUse();
        for (int round = 1; round <= 20; ++round) {
            for (const std::string& key : keys) {
                config.RemoveKey("Section", key.c_str());
                config.SetInt("Section", key.c_str(), round);
            }
        }
        EXPECT_EQ(bytesInUse(), filled);
        EXPECT_EQ(config.GetInt("SECTION", keys[999].c_str()), 20);

        config.Clear();
        config.Parse(bytes);
        const std::uint32_t loaded = bytesInUse();
        for (int round = 0; round < 5; ++round) {
            config.Clear();
            EXPECT_EQ(config.GetSectionCount(), 0u);
            config.Parse(bytes);
        }
        EXPECT_EQ(bytesInUse(), loaded);
        EXPECT_EQ(config.GetInt("Section", keys[999].c_str()), 999);
    }
    EXPECT_EQ(bytesInUse(), start);
}

}  // namespace tg_config_test
