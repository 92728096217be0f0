// Scene-file records of the audio classes, built byte by byte from their field tables: each loads
// into the right object (the sound system and its listener are filled in place, a source chooses
// its provider by name) and saves back to the same bytes.

#include <gtest/gtest.h>

#include "audio/objects/SgAudioClasses.h"
#include "audio/objects/SgListener.h"
#include "audio/objects/SgProvider_Info.h"
#include "audio/objects/SgSoundSystem.h"
#include "audio/objects/SgSource.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/engine/core/scene/SceneGraphRecords.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SceneRoundTrip.h"

namespace sg_audio_records_test {

namespace {

using halvorn::test::AVRecord;
using halvorn::test::LoadOne;
using halvorn::test::OneObjectFile;
using halvorn::test::SaveOne;
using halvorn::test::SceneBytes;
using halvorn::test::WriteAVRecord;

// The fake lists the hardware provider first and this one second, so a record naming this provider
// resolves to the second entry and not to the first-provider fallback.
constexpr const char* kSoftware = "Halvorn Software 3D Positional Audio";
constexpr const char* kHardware = "Halvorn Hardware 3D Audio";

// Default values make a complete kind-0 record with the software provider, so `{}` gives a valid
// source record.
struct SourceFields {
    std::uint32_t kind = 0;
    const char* file = "sounds/boom.wav";
    const char* provider = kSoftware;  // written for kind 0 only; null: length 0
    std::uint16_t flags = 0x0024;      // loop bit and collision mode 2
};

// Writes the fields in the order the loader reads them: the AV part with name, flags and
// translation, then kind and file, the provider name for kind 0 only, then forward, up, cone,
// distances and volume. A null file is also written as an empty string.
SceneBytes& WriteSourceRecord(SceneBytes& b, const SourceFields& f) {
    WriteAVRecord(b, "SgSource", AVRecord("boom").Flags(f.flags).Translation(1.0f, 2.0f, 3.0f));
    b.U32(f.kind).String(f.file != nullptr ? f.file : "");
    // Kinds 1 and 2 carry no provider string, so their records are shorter, and every later field
    // moves up.
    if (f.kind == 0) {
        b.String(f.provider != nullptr ? f.provider : "");
    }
    b.F32(0.0f).F32(0.0f).F32(1.0f);     // forward
    b.F32(0.0f).F32(1.0f).F32(0.0f);     // up
    b.F32(90.0f).F32(180.0f).F32(0.5f);  // cone inner, outer, outer volume
    b.F32(2.0f).F32(50.0f);              // minimum, maximum distance
    // The stored volume of 0.75 is read but not applied, because a loaded source has no handle
    // yet.
    b.U8(0).F32(0.75f).F32(0.0f);        // reserved, volume, reserved
    return b;
}

// The class factories are registered once per suite so that class names such as "SgSource" resolve
// when loading. Each test installs a fake with two providers and starts the global sound system.
class SgAudioRecordsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterAudioClasses();
    }

    void SetUp() override {
        // The hardware provider is listed first, and that is where an unknown or empty provider
        // name falls back in ProviderChoiceAndEmptyNames.
        fake.providers = {{kHardware, 8, 0}, {kSoftware, 64, 0}};
        // The member initialisers have already installed the fake, so start-up runs against it.
        ASSERT_TRUE(SgSoundSystem::Get()->Startup("./data/Miles"));
    }
    // Releasing the global lets the next test start with no sources or providers left over.
    void TearDown() override { SgSoundSystem::ReleaseGlobal(); }

    // `fake` is declared before `installed`, so it is built first and destroyed last, and outlives
    // the scope that installs it.
    platform::sound::FakeSoundLibrary fake;
    platform::sound::ScopedSoundLibrary installed{fake};
};

TEST_F(SgAudioRecordsTest, SoundSystemRecordFillsTheGlobalSystem) {
    // The record holds a class name, a float unit scale and a byte flag. Loading it returns the
    // existing global system with those values, not a new object.
    const SceneBytes file = OneObjectFile([](SceneBytes& b) { b.String("SgSoundSystem").F32(2.5f).U8(1); });
    SgPointer<SgObject> loaded = LoadOne(file.Span());
    ASSERT_EQ(loaded.Get(), SgSoundSystem::Get());
    EXPECT_EQ(SgSoundSystem::Get()->GetUnitScale(), 2.5f);
    EXPECT_EQ(SgSoundSystem::Get()->GetFlag(), 1);
    // Saving writes the class name and both fields back, so the bytes match the whole one-object
    // file.
    EXPECT_EQ(SaveOne(loaded), file.Bytes());

    // A refused scale leaves the old one.
    const SceneBytes refused = OneObjectFile([](SceneBytes& b) { b.String("SgSoundSystem").F32(-1.0f).U8(0); });
    // The scale setter refuses -1, as SgSourceTest shows for 0 and -2, so the 2.5 from the earlier
    // load stays.
    LoadOne(refused.Span());
    EXPECT_EQ(SgSoundSystem::Get()->GetUnitScale(), 2.5f);
}

TEST_F(SgAudioRecordsTest, ListenerRecordFillsTheSystemsListenerAndSavesTheSystemWithIt) {
    SceneBytes file;
    // The header counts two objects because saving the listener also writes the sound system
    // record, and the expected bytes must contain both.
    file.Header(2);
    WriteAVRecord(file, "SgListener", AVRecord("ears").Translation(4.0f, 5.0f, 6.0f));
    // After the AV part come the listener's own fields: forward (0,0,-1), then up (0,1,0).
    file.F32(0.0f).F32(0.0f).F32(-1.0f).F32(0.0f).F32(1.0f).F32(0.0f);
    file.String("SgSoundSystem").F32(1.0f).U8(0);
    file.U32(1).U32(0);
    // The listener record fills the system's existing listener in place, so the loaded pointer is
    // that listener.
    SgPointer<SgObject> loaded = LoadOne(file.Span());
    SgListener* listener = SgSoundSystem::Get()->GetListener();
    ASSERT_EQ(loaded.Get(), listener);
    EXPECT_STREQ(listener->GetName(), "ears");
    EXPECT_EQ(listener->GetLocalTranslation(), SgVector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(listener->GetForward(), SgVector3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(listener->GetUp(), SgVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(SaveOne(listener), file.Bytes());
}

TEST_F(SgAudioRecordsTest, SourceRecordsRoundTrip) {
    struct Case {
        const char* name;
        SourceFields fields;
    } cases[] = {
        {"3D sample", {0, "sounds/boom.wav", kSoftware, 0x0024}},
        {"2D sample", {1, "sounds/click.wav", nullptr, 0x0004}},
        {"stream", {2, "music/theme.mp3", nullptr, 0x0044}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBytes file = OneObjectFile([&](SceneBytes& b) { WriteSourceRecord(b, c.fields); });
        SgPointer<SgObject> loaded = LoadOne(file.Span());
        // SgDynamicCast gives null for an object that is not an SgSource, and the ASSERT then
        // fails this case instead of dereferencing it.
        auto* source = SgDynamicCast<SgSource>(loaded.Get());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetKind(), c.fields.kind);
        EXPECT_STREQ(source->GetFileName(), c.fields.file);
        // For kind 0 the provider is looked up by name among the system's providers. Kinds 1 and 2
        // hold none.
        EXPECT_EQ(source->GetProvider(), c.fields.kind == 0 ? SgSoundSystem::Get()->FindProvider(kSoftware) : nullptr);
        EXPECT_EQ(source->GetForward(), SgVector3(0.0f, 0.0f, 1.0f));
        // Bit 0x20 is the loop bit. 0x0024 & 0x20 gives 0x20, so the 3D case loops. 0x0004 and
        // 0x0044 give 0, so the other two cases do not.
        EXPECT_EQ(source->GetLoop(), (c.fields.flags & 0x20) != 0);
        EXPECT_EQ(source->GetHandle(), 0u);
        // Without a handle the getter reads 0, not the 0.75 written in the record.
        EXPECT_EQ(source->GetVolume(), 0.0f) << "the volume setter needs a handle";
        EXPECT_EQ(SaveOne(source), file.Bytes());
        // Each created source joins the system's list. Removing it here keeps one case from adding
        // to the source count seen by later tests.
        SgSoundSystem::Get()->RemoveSource(source);
    }
}

// The expected results show that a record's provider name picks the provider whose name contains
// it. An unknown or empty name gets the first provider, which is hardware here.
TEST_F(SgAudioRecordsTest, ProviderChoiceAndEmptyNames) {
    SgProvider_Info* hardware = SgSoundSystem::Get()->FindProvider(kHardware);
    SgProvider_Info* software = SgSoundSystem::Get()->FindProvider(kSoftware);
    struct Case {
        const char* providerName;
        const char* file;
        SgProvider_Info* expected;
    } cases[] = {
        {"Software", "a.wav", software},
        {"Hardware", "a.wav", hardware},
        {"Creative EAX 2", "a.wav", hardware},  // no match: the first provider
        {nullptr, "", hardware},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.providerName != nullptr ? c.providerName : "(none)");
        // Kind 0 always writes the provider string, so a null name goes out with length 0.
        SceneBytes file = OneObjectFile([&](SceneBytes& b) { WriteSourceRecord(b, {0, c.file, c.providerName}); });
        SgPointer<SgObject> loaded = LoadOne(file.Span());
        auto* source = SgDynamicCast<SgSource>(loaded.Get());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetProvider(), c.expected);
        // An empty file string loads as a null file name, not as "".
        if (*c.file == '\0') {
            EXPECT_EQ(source->GetFileName(), nullptr);
        }
        SgSoundSystem::Get()->RemoveSource(source);
    }
}

TEST_F(SgAudioRecordsTest, ACutSourceRecordFailsTheLoad) {
    const SceneBytes file = OneObjectFile([](SceneBytes& b) { WriteSourceRecord(b, {}); });
    // This count is taken before the loads, so any source that a failed load created and kept
    // would raise it.
    const std::size_t before = SgSoundSystem::Get()->GetSourceCount();
    // Each prefix cuts the file short at a different depth, measured from its end, and the stream
    // must refuse every one.
    for (std::size_t cut : {file.Size() - 9, file.Size() - 30, file.Size() - 60}) {
        SgStream stream;
        EXPECT_FALSE(stream.LoadFromMemory(file.Prefix(cut))) << cut;
    }
    // The create function lets go of a source whose own record failed.
    EXPECT_EQ(SgSoundSystem::Get()->GetSourceCount(), before);
}

}  // namespace

}  // namespace sg_audio_records_test
