// Engine audio objects against the recording fake: loading of each file kind on a handle, the
// status mapping, volume, position and 3D conventions, the traced load errors, the provider and
// file-name rules, clones, and the lifetime of sources in the system's list.

#include "audio/objects/SgSource.h"

#include <gtest/gtest.h>

#include "audio/objects/SgListener.h"
#include "audio/objects/SgProvider_Info.h"
#include "audio/objects/SgSoundResult.h"
#include "audio/objects/SgSoundSystem.h"
#include "platform/sound/SoundDecoding.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/framework/core/CoreTestSupport.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SoundSamples.h"

namespace sg_source_test {

namespace {

using halvorn::test::PcmWavFile;
using halvorn::test::SineSamples;
using platform::sound::FakeSoundLibrary;
using platform::sound::Handle;

// The global system lives for the whole suite, and only Startup and Shutdown run per test. Each
// test installs a fresh fake with hardware listed first and software second. It also opens the
// software provider so 3D sources can load onto its handles.
class SgSourceTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { SgSoundSystem::Get(); }
    static void TearDownTestSuite() { SgSoundSystem::ReleaseGlobal(); }

    void SetUp() override {
        fake.providers = {{"Halvorn Hardware 3D Audio", 8, 0}, {"Halvorn Software 3D Positional Audio", 64, 0}};
        // The providers must be set before Startup reads them.
        EngineTest::SetUp();
        ASSERT_TRUE(system->Startup("./data/Miles"));
        // Iterating providers uses a cursor the caller holds. The first two come back in the
        // fake's order: hardware, then software.
        std::size_t it = 0;
        hardware = system->GetFirstProvider(it);
        software = system->GetNextProvider(it);
        ASSERT_NE(software, nullptr);
        ASSERT_TRUE(software->Open());
    }
    void TearDown() override {
        system->Shutdown();
        EngineTest::TearDown();
    }

    // A source held by the test and the system's list; the list lets go at the end.
    struct Held {
        SgPointer<SgSource> source;
        // The null check covers a Held whose pointer was never set.
        ~Held() {
            if (source) {
                SgSoundSystem::Get()->RemoveSource(source);
            }
        }
        SgSource* operator->() const { return source; }
    };
    // Only 3D sources are given a provider, and that provider is always the software one.
    Held Make(std::uint32_t kind, const char* file = "sounds/Boom.wav") {
        Held held{new SgSource(kind)};
        held->SetFilename(file, kind == SgSource::k3DSample ? software : nullptr);
        return held;
    }

    // 2205 stereo frames at 22050 Hz is 0.1 s of 16-bit samples.
    const std::vector<std::uint8_t> wav = PcmWavFile(22050, 2, SineSamples(22050, 2, 2205));
    FakeSoundLibrary fake;
    platform::sound::ScopedSoundLibrary installed{fake};
    SgSoundSystem* system = SgSoundSystem::Get();
    SgProvider_Info* hardware = nullptr;
    SgProvider_Info* software = nullptr;
};

TEST_F(SgSourceTest, EachFileKindLoadsOntoTheCallersHandle) {
    const auto adpcm = halvorn::test::ImaAdpcmWavFile(11025, SineSamples(11025, 1, 1010));
    const auto mp3 = platform::sound::EncodeMp3({44100, 1, SineSamples(44100, 1, 4410)});
    ASSERT_TRUE(mp3);
    struct Case {
        const char* name;
        std::span<const std::uint8_t> data;
        const char* decodeCall;  // null: given as it is
        std::int32_t rate;
    } cases[] = {
        {"pcm", wav, nullptr, 22050},
        {"adpcm", adpcm, "DecompressADPCM", 11025},
        {"mp3", *mp3, "DecompressASI", 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held two = Make(SgSource::k2DSample);
        const Handle handle = fake.AllocateSampleHandle(fake.QuickHandles());
        // Calls are cleared after the handle is allocated, so the counts below see only what
        // Load2D did.
        fake.ClearCalls();
        ASSERT_TRUE(two->Load2D(c.data, handle));
        EXPECT_TRUE(two->IsLoaded());
        EXPECT_EQ(two->GetHandle(), handle);
        EXPECT_EQ(two->GetFileRate(), c.rate);
        // PCM data is passed on as it is, so no Decompress call is made. ADPCM and MP3 each need
        // exactly one decode, by its own call.
        EXPECT_EQ(fake.CallsStartingWith(c.decodeCall != nullptr ? c.decodeCall : "Decompress").size(),
                  c.decodeCall != nullptr ? 1u : 0u);
        EXPECT_EQ(fake.CallsStartingWith("SetSampleFile").size(), 1u);
        const SgSoundResult again = two->Load2D(c.data, handle);
        EXPECT_FALSE(again);
        EXPECT_EQ(again.text, "Data already loaded");

        Held three = Make(SgSource::k3DSample);
        const Handle h3 = fake.Allocate3DSampleHandle(software->GetProvider());
        // A 3D source refuses 2D data with empty text.
        const SgSoundResult wrongKind = three->Load2D(c.data, h3);
        EXPECT_FALSE(wrongKind) << "a 3D source takes no 2D data";
        EXPECT_EQ(wrongKind.text, "") << "and does not report it";
        ASSERT_TRUE(three->Load3D(c.data, h3));
        const SgSoundResult again3D = three->Load3D(c.data, h3);
        EXPECT_FALSE(again3D);
        EXPECT_EQ(again3D.text, "Data alreasy loaded");
        three->Unload();
        EXPECT_FALSE(three->IsLoaded());
        // Once unloaded the source holds no handle, so its status reads unknown.
        EXPECT_EQ(three->GetStatus(), SgSource::kStatusUnknown);
    }
    Held two = Make(SgSource::k2DSample);
    const Handle handle = fake.AllocateSampleHandle(fake.QuickHandles());
    // A RIFF tag with no valid header behind it is refused.
    const std::vector<std::uint8_t> garbage = {'R', 'I', 'F', 'F', 1, 2, 3};
    EXPECT_FALSE(two->Load2D(garbage, handle));
    EXPECT_FALSE(two->Load2D(std::span(wav).first(60), handle)) << "a cut file is refused";
    // Handle 0 means no handle, and even valid data is refused with it.
    EXPECT_FALSE(two->Load2D(wav, 0));
    EXPECT_FALSE(two->IsLoaded());
    EXPECT_FALSE(two->Play());
}

TEST_F(SgSourceTest, StatusVolumeRateAndPosition) {
    Held two = Make(SgSource::k2DSample);
    const Handle h = fake.AllocateSampleHandle(fake.QuickHandles());
    // Without a handle the volume setter fails and the getter reads 0.
    EXPECT_FALSE(two->SetVolume(0.5f));
    EXPECT_EQ(two->GetVolume(), 0.0f);
    ASSERT_TRUE(two->Load2D(wav, h));

    // Each library status bit maps to one source status. 32 and 0 match none and read as unknown.
    const std::pair<std::int32_t, SgSource::Status> statuses[] = {
        {1, SgSource::kStatusFree},    {2, SgSource::kStatusDone},     {4, SgSource::kStatusPlaying},
        {8, SgSource::kStatusStopped}, {16, SgSource::kStatusStarted}, {32, SgSource::kStatusUnknown},
        {0, SgSource::kStatusUnknown},
    };
    for (const auto& [library, source] : statuses) {
        fake.SetStatus(h, library);
        EXPECT_EQ(two->GetStatus(), source) << library;
    }

    // The volume is clamped to 0..1, scaled by 127 and truncated. 0.5 gives 63.5, which becomes
    // 63, and 0.25 gives 31.75, which becomes 31. 2.0 clamps to 127 and -1 to 0. The getter
    // returns the library value divided by 127.
    const std::pair<float, std::int32_t> volumes[] = {{0.5f, 63}, {1.0f, 127}, {2.0f, 127}, {-1.0f, 0}, {0.25f, 31}};
    for (const auto& [volume, library] : volumes) {
        EXPECT_TRUE(two->SetVolume(volume));
        EXPECT_EQ(fake.SampleVolume(h), library) << volume;
        EXPECT_FLOAT_EQ(two->GetVolume(), library / 127.0f);
    }

    two->SetLoop(true);
    fake.ClearCalls();
    EXPECT_TRUE(two->Play());
    EXPECT_TRUE(two->Stop());
    EXPECT_TRUE(two->Resume());
    // Looping takes effect at Play as loop count 0, set just before the start. The non-looping
    // stream below gets 1. 256 is the handle number the fake gave out.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"SetSampleLoopCount(256,0)", "StartSample(256)", "StopSample(256)",
                                                    "ResumeSample(256)"}));
    EXPECT_TRUE(two->SetPlaybackRate(44100));
    EXPECT_EQ(two->GetPlaybackRate(), 44100);
    // Stereo 16-bit at 22050 Hz: 0.5 s is 11025 frames of 4 bytes.
    EXPECT_TRUE(two->SetPlayPosition(0.5f));
    EXPECT_EQ(fake.SamplePosition(h), 44100u);
    EXPECT_FLOAT_EQ(two->GetPlayPosition(), 0.5f);
    // A negative position clamps to byte 0.
    EXPECT_TRUE(two->SetPlayPosition(-3.0f));
    EXPECT_EQ(fake.SamplePosition(h), 0u);
}

TEST_F(SgSourceTest, ThreeDConventions) {
    Held three = Make(SgSource::k3DSample);
    // Without a handle the 3D setters and getters fail.
    EXPECT_FALSE(three->SetDistances(2.0f, 50.0f));
    float minD = -1.0f;
    float maxD = -1.0f;
    EXPECT_FALSE(three->GetDistances(minD, maxD));
    EXPECT_EQ(minD, -1.0f) << "outputs untouched without a handle";
    const Handle h = fake.Allocate3DSampleHandle(software->GetProvider());
    ASSERT_TRUE(three->Load3D(wav, h));
    fake.ClearCalls();
    EXPECT_TRUE(three->SetDistances(2.0f, 50.0f));
    EXPECT_TRUE(three->SetCone(90.0f, 180.0f, 0.5f));
    // The library takes distances as maximum then minimum, and the cone volume on the 0..127
    // scale, so 0.5 becomes 63.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"Set3DSampleDistances(256,50,2)", "Set3DSampleCone(256,90,180,63)"}));
    ASSERT_TRUE(three->GetDistances(minD, maxD));
    EXPECT_EQ(minD, 2.0f);
    EXPECT_EQ(maxD, 50.0f);
    float inner = 0, outer = 0, volume = 0;
    ASSERT_TRUE(three->GetCone(inner, outer, volume));
    EXPECT_FLOAT_EQ(volume, 63.0f / 127.0f);
    // Setting a cone also marks it in the source's flags.
    EXPECT_NE(three->GetFlags() & SgSource::kConeSetBit, 0);

    ASSERT_TRUE(system->SetUnitScale(2.0f));
    SgMatrix3x3 quarter;
    quarter.MakeRotationAboutAxis(1.5707964f, 0.0f, 1.0f, 0.0f);
    three->SetLocalRotation(quarter);
    three->SetLocalTranslation(SgVector3(1.0f, 2.0f, 3.0f));
    three->SetLocalVelocity(SgVector3(4000.0f, 0.0f, 2000.0f));
    three->Update(0.0f, false);
    fake.ClearCalls();
    // The position goes to the library with z negated and no scaling. The velocity is divided by
    // the unit scale and by 1000 and also has z negated: 4000/2/1000 = 2 and 2000/2/1000 = 1,
    // which gives (2,0,-1).
    three->Update3D();
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[0], "Set3DPosition(256,1,2,-3)");
    EXPECT_EQ(fake.calls[1], "Set3DVelocityVector(256,2,0,-1)");
    const FakeSoundLibrary::Object* state = fake.Find(h);
    // The forward vector is the rotation applied to -x, stored in slots 0 to 2 with z negated. Up
    // stays +y for a turn about y, so slot 4 is 1.
    const SgVector3 f = quarter * SgVector3(-1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(state->orientation[0], f.x, 1e-6);
    EXPECT_NEAR(state->orientation[2], -f.z, 1e-6);
    EXPECT_NEAR(state->orientation[4], 1.0f, 1e-6);
    EXPECT_TRUE(system->SetUnitScale(1.0f));

    // Zero and negative scales are refused, and the scale stays at 1.
    EXPECT_FALSE(system->SetUnitScale(0.0f));
    EXPECT_FALSE(system->SetUnitScale(-2.0f));
    EXPECT_EQ(system->GetUnitScale(), 1.0f);
}

TEST_F(SgSourceTest, StreamsAndTheirErrors) {
    // Each failure comes back from the call that failed, with its own text.
    Held sample = Make(SgSource::k3DSample);
    const SgSoundResult notStream = sample->LoadStreamed();
    EXPECT_FALSE(notStream);
    EXPECT_EQ(notStream.text, "LoadStreamed() only works for streamed sounds.  Use Load2D or Load3D.");
    // A stream with no file name fails with the same text as one that is already loaded.
    Held unnamed = Make(SgSource::kStream, nullptr);
    const SgSoundResult noName = unnamed->LoadStreamed();
    EXPECT_FALSE(noName);
    EXPECT_EQ(noName.text, "Invalid filename or data alreasy loaded");
    // The fake refuses to open any stream whose name is in this set.
    fake.failingStreams.insert("music/missing.mp3");
    Held missing = Make(SgSource::kStream, "music/missing.mp3");
    const SgSoundResult notOpened = missing->LoadStreamed();
    EXPECT_FALSE(notOpened);
    EXPECT_EQ(notOpened.text, "Failed to create stream");

    Held stream = Make(SgSource::kStream, "music/Theme.mp3");
    // A stream source is flagged as streamed and holds no provider.
    EXPECT_NE(stream->GetFlags() & SgSource::kStreamedBit, 0);
    EXPECT_EQ(stream->GetProvider(), nullptr);
    const SgSoundResult opened = stream->LoadStreamed();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.text, "");
    const SgSoundResult twice = stream->LoadStreamed();
    EXPECT_FALSE(twice);
    EXPECT_EQ(twice.text, "Invalid filename or data alreasy loaded");
    const Handle h = stream->GetHandle();
    fake.ClearCalls();
    stream->Play();
    stream->Stop();
    stream->Resume();
    stream->SetPlayPosition(1.5f);
    stream->Unload();
    // A non-looping stream gets loop count 1. Stop pauses the stream and Resume unpauses it. 1.5 s
    // is sent as 1500 ms. Unload pauses the stream before closing it.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{
                  "SetStreamLoopCount(" + std::to_string(h) + ",1)", "StartStream(" + std::to_string(h) + ")",
                  "PauseStream(" + std::to_string(h) + ",1)", "PauseStream(" + std::to_string(h) + ",0)",
                  "SetStreamMsPosition(" + std::to_string(h) + ",1500)", "PauseStream(" + std::to_string(h) + ",1)",
                  "CloseStream(" + std::to_string(h) + ")"}));
}

TEST_F(SgSourceTest, FileNamesProvidersAndClones) {
    Held three = Make(SgSource::k3DSample, "C:\\game\\sounds\\Boom.wav");
    // The bare name is what follows the last backslash.
    EXPECT_STREQ(three->GetBareFileName(), "Boom.wav");
    const Handle h = fake.Allocate3DSampleHandle(software->GetProvider());
    ASSERT_TRUE(three->Load3D(wav, h));
    // Giving the same name while loaded changes nothing, not even the provider.
    three->SetFilename("C:\\game\\sounds\\Boom.wav", hardware);
    EXPECT_TRUE(three->IsLoaded()) << "the same name changes nothing while a handle is held";
    EXPECT_EQ(three->GetProvider(), software);
    // A different name unloads first, then takes the new provider. Because the source then holds
    // no handle, it opens that provider.
    three->SetFilename("sounds/Other.wav", hardware);
    EXPECT_FALSE(three->IsLoaded()) << "another name unloads first";
    EXPECT_EQ(three->GetProvider(), hardware);
    EXPECT_TRUE(hardware->IsOpened()) << "a 3D source without a handle opens its provider";
    EXPECT_STREQ(three->GetBareFileName(), "Other.wav");

    // Matching is by part of the provider name. With no match, the first provider is chosen.
    EXPECT_EQ(system->ChooseProvider("Software"), software);
    EXPECT_EQ(system->ChooseProvider("Hardware 3D"), hardware);
    EXPECT_EQ(system->ChooseProvider("Creative EAX"), hardware) << "no match: the first provider";

    ASSERT_TRUE(three->Load3D(wav, h));
    three->SetForward(SgVector3(0, 0, 1));
    three->SetCone(30.0f, 60.0f, 0.25f);
    three->SetVolume(0.5f);
    // The clone copies file, provider, kind and forward but gets no handle. Because it also joins
    // the system's list, it is removed after the checks.
    SgPointer<SgObject> copyObject = three->Clone();
    auto* copy = static_cast<SgSource*>(copyObject.Get());
    ASSERT_NE(copy, three.source.Get());
    EXPECT_STREQ(copy->GetFileName(), "sounds/Other.wav");
    EXPECT_EQ(copy->GetProvider(), hardware);
    EXPECT_EQ(copy->GetKind(), SgSource::k3DSample);
    EXPECT_EQ(copy->GetForward(), SgVector3(0, 0, 1));
    EXPECT_EQ(copy->GetHandle(), 0u);
    EXPECT_TRUE(copy->IsEqualTo(three.source));
    system->RemoveSource(copy);

    SgListener* listener = system->GetListener();
    // The listener and the system each clone to themselves.
    EXPECT_EQ(listener->Clone(), listener);
    EXPECT_EQ(system->Clone(), system);
}

TEST_F(SgSourceTest, SourcesLiveInTheSystemsList) {
    const std::size_t before = system->GetSourceCount();
    // Constructing a source adds it to the system's list, which holds a reference.
    SgPointer<SgSource> source = new SgSource(SgSource::k2DSample);
    EXPECT_EQ(system->GetSourceCount(), before + 1);
    SgSource* raw = source;
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    // Dropping the test's pointer frees nothing while the list still holds a reference.
    // RemoveSource lets go of the last one.
    source = nullptr;
    EXPECT_EQ(SgRefObject::GetLiveObjectCount(), live) << "the list keeps it alive";
    system->RemoveSource(raw);
    EXPECT_EQ(SgRefObject::GetLiveObjectCount(), live - 1);
    EXPECT_EQ(system->GetSourceCount(), before);
}

}  // namespace

}  // namespace sg_source_test
