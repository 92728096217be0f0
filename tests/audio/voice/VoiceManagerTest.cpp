// Voice lines and voice sets with a stand-in for the HUD's voice panel: loading a voice file, a
// set triggered through its event queueing its lines in time order, interval sets, the panel kept
// open across a short gap and closed for a long one, lines timed by their clock, the voice-volume
// setting, and the confinement of voice file names.

#include "audio/voice/VoiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundManager.h"
#include "audio/voice/VoiceAnimations.h"
#include "audio/voice/VoiceLine.h"
#include "framework/config/TGConfig.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/data/TGStringTable.h"
#include "framework/data/TGStringTableWriter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "platform/sound/SoundDecoding.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/audio/SoundLibraryTestSupport.h"
#include "tests/framework/core/CoreTestSupport.h"
#include "tests/support/SoundSamples.h"

namespace voice_manager_test {

namespace {

using platform::sound::FakeSoundLibrary;

// Stands in for the HUD: logs what it is asked and opens its panel at once.
class PanelLog : public VoicePanelHooks {
public:
    explicit PanelLog(VoiceManager& manager) : manager_(manager) {}
    void OpenVoicePanel(VoiceLine& line, bool first) override {
        log.push_back("open " + line.GetTextKey() + (first ? " first" : ""));
        manager_.PlayNextQueuedLine();
    }
    void CloseVoicePanel(bool) override {
        log.push_back("close");
        closeTimes.push_back(now);
    }
    std::vector<std::string> log;
    std::vector<float> closeTimes;
    float now = 0.0f;

private:
    VoiceManager& manager_;
};

class VoiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
        TGStringTableWriter writer(0);
        // 20 characters: a line of 1.0 s by its text.
        for (const char* key : {"L1", "L2", "L3", "Hello", "G1", "G2"}) {
            writer.AddEntry(key, u"twenty characters ok", std::strcmp(key, "Hello") == 0 ? "pilot\\hello" : "", 0);
        }
        ASSERT_TRUE(table.LoadBytes(writer.Build(), "voice.tgl"));
        voices.SetStringTable(&table);
        voices.SetHooks(&panel);
    }
    void TearDown() override {
        voices.Clear();
        TGConfig::Instance().RemoveKey("Sound", "VoiceVolume");
    }

    bool Load(const std::string& xml) {
        text = xml;
        TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ,
                              false);
        TGXMLImporter reader;
        return reader.OpenStream(stream, nullptr) && voices.LoadVoiceSets(reader);
    }
    std::vector<std::string> QueuedKeys() const {
        std::vector<std::string> keys;
        for (const auto& entry : voices.GetQueue()) {
            keys.push_back(entry.line->GetTextKey());
        }
        return keys;
    }
    // The game clock runs in steps of `step` from `from` to `to`; each frame drains the events.
    void Run(float from, float to, float step) {
        for (int k = 0; from + static_cast<float>(k) * step <= to + 1e-4f; ++k) {
            const float t = from + static_cast<float>(k) * step;
            panel.now = t;
            library.Frame(t);
            voices.Update(t);
        }
    }

    halvorn::test::TraceCapture trace;
    FakeSoundLibrary fake;
    platform::sound::ScopedSoundLibrary installed{fake};
    halvorn::test::SoundLibraryScope library;
    TGStringTable table;
    VoiceManager voices;
    PanelLog panel{voices};
    std::string text;
};

// Stands in for the mission's animation library: files it knows load with their length.
class AnimationLog final : public VoiceAnimations {
public:
    float AddAnimation(const char* key, const char* file) override {
        log.push_back(std::string("add ") + key + " " + file);
        const auto known = lengths.find(file);
        return known != lengths.end() ? known->second : -1.0f;
    }
    void RemoveAnimation(const char* key) override { log.push_back(std::string("remove ") + key); }

    std::map<std::string, float> lengths;
    std::vector<std::string> log;
};

VoiceLine* Line(const char* key, float start, std::int32_t conversation, const char* popup = "Pilot") {
    auto* line = new VoiceLine();
    line->Set(key, start, 1.0f, conversation, popup, true);
    return line;
}

TEST_F(VoiceManagerTest, ASetTriggeredThroughItsEventQueuesItsLinesInTimeOrder) {
    ASSERT_TRUE(Load(R"(<VoiceLines><TGL>voice.tgl</TGL>
        <VoiceSet><Trigger>Always</Trigger>
          <VoiceLine><Time>0</Time><TGLRef>Hello</TGLRef></VoiceLine></VoiceSet>
        <VoiceSet><Trigger>Attack</Trigger>
          <VoiceLine><Time>2.0</Time><TGLRef>L3</TGLRef><Popup>Boss</Popup><Glass>ENEMY</Glass></VoiceLine>
          <VoiceLine><Time>0.0</Time><TGLRef>L1</TGLRef><Popup>Pilot</Popup><Conversation>7</Conversation></VoiceLine>
          <VoiceLine><TGLRef>NoTime</TGLRef></VoiceLine>
          <VoiceLine><Time>1.0</Time><TGLRef>L2</TGLRef><Popup>Pilot</Popup><Conversation>7</Conversation></VoiceLine>
        </VoiceSet></VoiceLines>)"));
    EXPECT_EQ(voices.GetSetCount(), 2u);
    EXPECT_EQ(QueuedKeys(), (std::vector<std::string>{"Hello"})) << "\"Always\" fires at load";
    voices.Clear();
    ASSERT_TRUE(Load(text));

    // The world's form of a trigger: the name with its 32-bit length, then the word.
    std::vector<std::uint8_t> payload = {6, 0, 0, 0, 'A', 't', 't', 'a', 'c', 'k', 0x37, 0, 0x80, 0};
    auto* trigger = new TGBufferEvent();
    trigger->SetEventId(VoiceManager::EVENT_TRIGGER_VOICE_SET);
    trigger->SetTime(10.0f);
    trigger->SetBuffer(payload.data(), static_cast<std::int32_t>(payload.size()), false);
    TGEventManager::Instance().DispatchEvent(trigger);
    trigger->Release();

    // The set's lines in time order; "Hello", of another conversation and still waiting, moves
    // behind the set's first line in the file (L3 at 12.0).
    ASSERT_EQ(QueuedKeys(), (std::vector<std::string>{"L1", "L2", "L3", "Hello"}));
    const auto& queue = voices.GetQueue();
    EXPECT_FLOAT_EQ(queue[0].time, 10.0f);
    EXPECT_FLOAT_EQ(queue[1].time, 11.0f);
    EXPECT_FLOAT_EQ(queue[2].time, 12.0f);
    EXPECT_FLOAT_EQ(queue[3].time, 12.001f);
    ASSERT_NE(queue[2].event, nullptr) << "the word's event follows the line that plays last";
    EXPECT_EQ(queue[2].event->GetEventId(), 0x800037);
    EXPECT_EQ(queue[0].event, nullptr);
    EXPECT_FALSE(queue[2].line->IsHero());
    EXPECT_TRUE(queue[0].line->IsHero());

    // Played through: the lines come in queue order and the manager ends idle.
    Run(0.0f, 20.0f, 0.05f);
    std::vector<std::string> opened;
    for (const std::string& entry : panel.log) {
        if (entry.rfind("open", 0) == 0) {
            opened.push_back(entry.substr(5, 2));
        }
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"L1", "L2", "L3", "He"}));
    EXPECT_TRUE(voices.IsIdle());

    // A second trigger of a fire-once set queues nothing; a name longer than its buffer is refused.
    voices.TriggerVoiceSet("Attack", 30.0f, nullptr, false);
    std::vector<std::uint8_t> bad = {0xFF, 0xFF, 0, 0, 'A'};
    auto* hostile = new TGBufferEvent();
    hostile->SetEventId(VoiceManager::EVENT_TRIGGER_VOICE_SET);
    hostile->SetBuffer(bad.data(), static_cast<std::int32_t>(bad.size()), false);
    TGEventManager::Instance().DispatchEvent(hostile);
    hostile->Release();
    EXPECT_TRUE(voices.GetQueue().empty());
}

TEST_F(VoiceManagerTest, ALinesAnimationLoadsUnderItsTextKeySetsItsLengthAndGoesWithIt) {
    AnimationLog animations;
    animations.lengths["sequences/nod.scn"] = 3.5f;
    animations.lengths["sequences/still.scn"] = 0.0f;
    voices.SetAnimations(&animations);
    ASSERT_TRUE(Load(R"(<VoiceLines><VoiceSet><Trigger>Talk</Trigger>
          <VoiceLine><Time>0</Time><TGLRef>L1</TGLRef><Popup>Pilot</Popup><Animation>sequences/nod.scn</Animation></VoiceLine>
          <VoiceLine><Time>5</Time><TGLRef>L2</TGLRef><Animation>sequences/none.scn</Animation></VoiceLine>
          <VoiceLine><Time>9</Time><TGLRef>L3</TGLRef><Animation>sequences/still.scn</Animation></VoiceLine>
        </VoiceSet></VoiceLines>)"));
    EXPECT_EQ(animations.log, (std::vector<std::string>{"add L1 sequences/nod.scn", "add L2 sequences/none.scn",
                                                        "add L3 sequences/still.scn"}));
    voices.TriggerVoiceSet("Talk", 0.0f, nullptr, false);
    ASSERT_EQ(voices.GetQueue().size(), 3u);
    const VoiceLine& nod = *voices.GetQueue()[0].line;
    const VoiceLine& none = *voices.GetQueue()[1].line;
    const VoiceLine& still = *voices.GetQueue()[2].line;
    // Loaded: played by the text key and as long as the animation. Not loaded, or of no length:
    // the text gives the length (20 characters, 1.0 s).
    EXPECT_EQ(nod.GetAnimationKey(), "L1");
    EXPECT_FLOAT_EQ(nod.GetLength(), 3.5f);
    EXPECT_EQ(none.GetAnimationKey(), "");
    EXPECT_FLOAT_EQ(none.GetLength(), 1.0f);
    EXPECT_EQ(still.GetAnimationKey(), "L3");
    EXPECT_FLOAT_EQ(still.GetLength(), 1.0f);
    // The lines go with the sets, and their animations with them.
    animations.log.clear();
    voices.Clear();
    std::sort(animations.log.begin(), animations.log.end());
    EXPECT_EQ(animations.log, (std::vector<std::string>{"remove L1", "remove L3"}));
    voices.SetAnimations(nullptr);
    // Without a library a line keeps the name alone.
    ASSERT_TRUE(Load(R"(<VoiceLines><VoiceSet><Trigger>Talk</Trigger>
          <VoiceLine><Time>0</Time><TGLRef>L1</TGLRef><Animation>sequences/nod.scn</Animation></VoiceLine>
        </VoiceSet></VoiceLines>)"));
    voices.TriggerVoiceSet("Talk", 0.0f, nullptr, false);
    ASSERT_EQ(voices.GetQueue().size(), 1u);
    EXPECT_EQ(voices.GetQueue()[0].line->GetAnimation(), "sequences/nod.scn");
    EXPECT_EQ(voices.GetQueue()[0].line->GetAnimationKey(), "");
}

TEST_F(VoiceManagerTest, AGivenStringTableIsTheSubtitlesSourceBeforeLoadingAndAfterClearing) {
    EXPECT_EQ(voices.GetStringTable(), &table) << "before any voice file";
    ASSERT_TRUE(Load(R"(<VoiceLines><TGL>other.tgl</TGL><VoiceSet><Trigger>Attack</Trigger>
          <VoiceLine><Time>0</Time><TGLRef>L1</TGLRef></VoiceLine></VoiceSet></VoiceLines>)"));
    EXPECT_EQ(voices.GetStringTable(), &table) << "the given table wins over the file's";
    voices.Clear();
    EXPECT_EQ(voices.GetStringTable(), &table) << "and is still given after clearing";
}

TEST_F(VoiceManagerTest, AnIntervalSetFiresOncePerIntervalGroupByGroup) {
    voices.AddVoiceSet("Nag", 10.0f, {Line("G1", 0.0f, 1), Line("G2", 0.0f, 2)});
    struct Step {
        float time;
        std::vector<std::string> queued;
    } steps[] = {
        {20.0f, {"G1"}},
        {25.0f, {"G1"}},
        {32.0f, {"G2"}},
        {42.0f, {"G1"}},  // after the last group the set starts again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        voices.TriggerVoiceSet("Nag", s.time, nullptr, s.time != 25.0f);
        EXPECT_EQ(QueuedKeys(), s.queued);
    }
}

TEST_F(VoiceManagerTest, ThePanelStaysOpenAcrossAShortGapAndClosesForALongOne) {
    struct Case {
        float gap;
        std::vector<std::string> log;
    } cases[] = {
        {0.1f, {"open A first", "open B", "close"}},
        {0.3f, {"open A first", "close", "open B first", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        voices.Clear();
        panel.log.clear();
        panel.closeTimes.clear();
        // Line A: 1.0 s by its clock from time 0; B starts the gap after it.
        voices.AddVoiceSet("Talk", -1.0f, {Line("A", 0.0f, 3), Line("B", 1.0f + c.gap, 3)});
        voices.TriggerVoiceSet("Talk", 0.0f, nullptr, false);
        Run(0.01f, 3.0f, 0.01f);
        EXPECT_EQ(panel.log, c.log);
        ASSERT_FALSE(panel.closeTimes.empty());
        // A line without audio lasts its clock length: A opened at 0.01 and ends one frame after
        // its second ran out.
        EXPECT_GT(panel.closeTimes.back(), 1.0f);
        EXPECT_TRUE(voices.IsIdle());
    }
    EXPECT_NEAR(panel.closeTimes.front(), 1.02f, 0.011f);
}

TEST_F(VoiceManagerTest, VoiceVolumeZeroGivesSilentButTimedLines) {
    const auto mp3 = platform::sound::EncodeMp3({22050, 1, halvorn::test::SineSamples(22050, 1, 22050 * 3)});
    ASSERT_TRUE(mp3.has_value());
    // The text table names it "pilot\hello": the backslash is a folder separator.
    halvorn::test::WriteFile(std::filesystem::current_path() / "usa" / "voice" / "pilot" / "hello.mp3", *mp3);
    ASSERT_TRUE(Load(R"(<VoiceLines><VoiceSet><Trigger>Greet</Trigger>
        <VoiceLine><Time>0</Time><TGLRef>Hello</TGLRef><Popup>Pilot</Popup></VoiceLine>
        </VoiceSet></VoiceLines>)"));

    for (const int volume : {0, 1}) {
        SCOPED_TRACE(volume);
        TGConfig::Instance().SetInt("Sound", "VoiceVolume", volume);
        fake.ClearCalls();
        voices.TriggerVoiceSet("Greet", volume == 0 ? 0.0f : 5.0f, nullptr, false);
        if (volume == 1) {
            // A fire-once set: built again for the second run.
            voices.Clear();
            ASSERT_TRUE(Load(text));
            voices.TriggerVoiceSet("Greet", 5.0f, nullptr, false);
        }
        const float start = volume == 0 ? 0.0f : 5.0f;
        Run(start + 0.05f, start + 0.05f, 0.05f);
        VoiceLine* line = voices.GetCurrentLine();
        ASSERT_NE(line, nullptr);
        ASSERT_NE(line->GetSound(), nullptr);
        EXPECT_TRUE(line->GetSound()->IsVoice());
        if (volume == 0) {
            EXPECT_TRUE(fake.CallsStartingWith("StartStream").empty()) << "silent";
            EXPECT_EQ(line->GetPlayHandle(), 0u);
            Run(start + 0.1f, start + 1.0f, 0.05f);
            EXPECT_FALSE(voices.IsIdle()) << "still timed by its clock";
            Run(start + 1.05f, start + 1.2f, 0.05f);
            EXPECT_TRUE(voices.IsIdle());
        } else {
            EXPECT_FALSE(fake.CallsStartingWith("StartStream").empty());
            ASSERT_NE(line->GetPlayHandle(), 0u);
            TGSound* copy = TGSoundManager::Instance().GetSoundByHandle(line->GetPlayHandle());
            ASSERT_NE(copy, nullptr);
            Run(start + 0.1f, start + 2.0f, 0.05f);
            EXPECT_FALSE(voices.IsIdle()) << "a playing line outlasts its clock";
            fake.SetStatus(copy->GetSource()->GetHandle(), platform::sound::kStatusDone);
            Run(start + 2.05f, start + 2.2f, 0.05f);
            EXPECT_TRUE(voices.IsIdle()) << "the voice-done event ends it";
        }
    }
}

TEST_F(VoiceManagerTest, VoiceNamesStayInsideTheVoiceFolder) {
    struct Case {
        std::string name;
        bool ok;
        const char* ending;
    } cases[] = {
        {"pilot\\hello", true, "usa/voice/pilot/hello.mp3"},
        {"Intro", true, "usa/voice/intro.mp3"},
        {"..\\..\\etc\\passwd", false, nullptr},
        {"pilot/../../x", false, nullptr},
        {"\\abs", false, nullptr},
        {std::string(300, 'a'), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        std::string path = "untouched";
        EXPECT_EQ(VoiceLine::BuildVoicePath(c.name.c_str(), ".mp3", path), c.ok);
        if (c.ok) {
            ASSERT_GE(path.size(), std::strlen(c.ending));
            EXPECT_EQ(path.substr(path.size() - std::strlen(c.ending)), c.ending);
        } else {
            EXPECT_EQ(path, "untouched");
        }
    }
    EXPECT_TRUE(trace.Contains("it leaves the voice folder"));
    EXPECT_TRUE(trace.Contains("it does not fit a path"));
}

}  // namespace

}  // namespace voice_manager_test
