// The stream forms of the music player and the sound region against fixtures built field by field:
// read by type id and written back byte for byte; counts beyond the bytes present, short data and
// damaged values refused without changing the object; a region read is found by name and by its
// stored id until it goes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound/TGMusic.h"
#include "audio/sound/TGSoundModule.h"
#include "audio/sound/TGSoundRegion.h"
#include "framework/core/TGLoadedObjectMap.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/files/TGFile.h"
#include "framework/files/TGFileStream.h"
#include "tests/framework/core/CoreTestSupport.h"
#include "tests/support/StreamBytes.h"

namespace sound_stream_form_test {

namespace {

using halvorn::test::Bytes;
using halvorn::test::ReadStream;
using halvorn::test::Written;

// Object id stored right after the music type id; the read object must report it and write it back
// unchanged.
constexpr std::uint32_t kMusicId = 0x5101;
// Stored id of the region fixture; the tests find the read region under it in the loaded-object
// map and check that it is gone once the region is replaced or deleted.
constexpr std::uint32_t kRegionId = 0x5102;

// Offsets of the music fixture's three counts.
constexpr std::size_t kFadeCountAt = 4 + 4 + 1;
// 9 + 4 + 2 × 20 = 53: past the fade count come two fade records, each a u32 handle and four
// floats of 4 bytes.
constexpr std::size_t kTrackCountAt = kFadeCountAt + 4 + 2 * 20;
// Each track is a length, its name plus one more byte, and a beat float: "FlightMusic" has 11
// characters and takes 12, "FrontMusic" has 10 and takes 11, so 20 + 19 = 39.
constexpr std::size_t kTrackBytes = (4 + 12 + 4) + (4 + 11 + 4);
// 53 + 4 + 39 = 96; with the count and two u32 ids after it, the whole fixture is 108 bytes.
constexpr std::size_t kPendingCountAt = kTrackCountAt + 4 + kTrackBytes;

// A player without its own handler table, two fades, two tracks in name order, two pending ids.
std::vector<std::uint8_t> MusicFixture() {
    Bytes b;
    b.I32(770).U32(kMusicId).U8(0);
    b.U32(2);
    b.U32(7).F32(2.0f).F32(1.5f).F32(0.25f).F32(1.0f);
    b.U32(9).F32(0.5f).F32(0.125f).F32(1.0f).F32(0.0f);
    b.U32(2);
    b.CountedText("FlightMusic").F32(2.0f);
    b.CountedText("FrontMusic").F32(1.5f);
    b.U32(2);
    b.U32(0x1234).U32(0x89ABCDEF);
    return b.Data();
}

// "Cockpit", disabled, at (1.5, -2, 3.25), turned by the quaternion (0.5, 0.5, 0.5, 0.5): a third of
// a turn about (1, 1, 1), which maps x to y, y to z and z to x.
std::vector<std::uint8_t> RegionFixture(std::string_view name = "Cockpit", std::uint32_t id = kRegionId) {
    Bytes b;
    b.I32(771).U32(id);
    b.CountedText(name);
    b.I32(1);
    b.F32(1.5f).F32(-2.0f).F32(3.25f);
    b.F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f);
    return b.Data();
}

// Reads one object through the factory and returns it only if it is a T. An object of another type
// is deleted here, so a nullptr result never leaks. The caller owns what is returned.
template <typename T>
T* ReadTyped(const std::vector<std::uint8_t>& bytes) {
    ReadStream in(bytes);
    TGObject* object = TGObjectFactory::ReadObject(in.Stream());
    T* typed = TGObjectCast<T>(object);
    if (object != nullptr && typed == nullptr) {
        delete object;
    }
    return typed;
}

// Captures every byte that SaveToStream writes, so a saved form can be compared with a fixture as
// a whole.
std::vector<std::uint8_t> SavedBytes(const TGObject& object) {
    return Written([&object](TGStream& out) { return object.SaveToStream(out); });
}

class SoundStreamFormTest : public ::testing::Test {
protected:
    // Registers the sound types before any read so that ReadObject can make objects for the type
    // ids 770 and 771 in the fixtures.
    void SetUp() override { TGSoundModule::RegisterSoundTypes(); }
    // Regions stay in the name lookup and in the loaded-object map after a test. Both are emptied
    // here so the ids and names can be used again in the next test.
    void TearDown() override {
        TGSoundRegion::DeleteAllRegions();
        TGLoadedObjectMap::RemoveAll();
    }

    halvorn::test::TraceCapture trace;
};

TEST_F(SoundStreamFormTest, AMusicPlayerReadsItsFieldsAndWritesThemBackByteForByte) {
    const std::vector<std::uint8_t> fixture = MusicFixture();
    TGMusic* music = ReadTyped<TGMusic>(fixture);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetObjectId(), kMusicId);

    ASSERT_EQ(music->GetFades().size(), 2u);
    const TGMusic::FadeRecord& first = music->GetFades().front();
    EXPECT_EQ(first.handle, 7u);
    EXPECT_EQ(first.duration, 2.0f);
    EXPECT_EQ(first.timeLeft, 1.5f);
    EXPECT_EQ(first.startVolume, 0.25f);
    EXPECT_EQ(first.endVolume, 1.0f);
    EXPECT_EQ(music->GetFades().back().handle, 9u);
    EXPECT_EQ(music->GetTrackBeat("FlightMusic"), 2.0f);
    EXPECT_EQ(music->GetTrackBeat("FrontMusic"), 1.5f);
    EXPECT_EQ(music->GetPendingCount(), 2u);

    // This matches only if saving writes the fades, the tracks and the pending ids in the order
    // and layout they were read.
    EXPECT_EQ(SavedBytes(*music), fixture);
    delete music;
}

TEST_F(SoundStreamFormTest, AMusicFormThatDoesNotHoldTogetherIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    const std::vector<std::uint8_t> fixture = MusicFixture();
    for (const std::size_t at : {kFadeCountAt, kTrackCountAt, kPendingCountAt}) {
        // Three counts per position. 3 is one more than is stored. 0x10000000 is 268435456, the
        // value the trace check at the end expects for fades. 0xFFFFFFFF is the largest u32.
        for (const std::uint32_t count : {3u, 0x10000000u, 0xFFFFFFFFu}) {
            std::vector<std::uint8_t> bytes = fixture;
            Bytes::OverwriteU32(bytes, at, count);
            cases.push_back({"a count larger than stored", bytes});
        }
    }
    // Prefixes of 0, 3, 6 … 105 bytes, including empty data and data that stop partway through an
    // id.
    for (std::size_t cut = 0; cut < fixture.size(); cut += 3) {
        cases.push_back({"cut short", {fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(cut)}});
    }
    std::vector<std::uint8_t> nan = fixture;
    // Offset 17 is the first fade's duration: past the fade count at 9 and that record's 4-byte
    // handle.
    Bytes::OverwriteU32(nan, kFadeCountAt + 4 + 4, 0x7FC00000u);
    cases.push_back({"a duration that is not a number", nan});
    Bytes repeated;
    // A form with no fades, two tracks both named "A", and no pending ids. Apart from the repeated
    // name it holds together.
    repeated.I32(770).U32(kMusicId).U8(0).U32(0);
    repeated.U32(2).CountedText("A").F32(1.0f).CountedText("A").F32(1.0f);
    repeated.U32(0);
    cases.push_back({"a repeated track name", repeated.Data()});
    std::vector<std::uint8_t> inner = fixture;
    // kTrackCountAt + 4 is the first name's length. The next 4 bytes lead to its first character,
    // so the 0 replaces its fourth character.
    inner[kTrackCountAt + 4 + 4 + 3] = 0;
    cases.push_back({"a zero byte inside a name", inner});
    Bytes empty;
    empty.I32(770).U32(kMusicId).U8(0).U32(0);
    empty.U32(1).CountedText("").F32(1.0f);
    empty.U32(0);
    cases.push_back({"an empty track name", empty.Data()});

    // A player that holds the fixture's fields keeps them through every refused read.
    TGMusic music;
    {
        // The player is loaded directly, past the type id and object id at offsets 0 to 7, giving
        // it the fixture's fields as a known starting state.
        ReadStream in(fixture);
        ASSERT_TRUE(in.Stream().Seek(8, TGStream::ORIGIN_BEGIN));
        ASSERT_TRUE(music.LoadFromStream(in.Stream()));
    }
    const std::vector<std::uint8_t> before = SavedBytes(music);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadTyped<TGMusic>(c.bytes), nullptr);
        // The direct load starts at offset 8. Data of 8 bytes or fewer hold no more than the two
        // ids, so only the factory read is tried for them.
        if (c.bytes.size() <= 8) {
            continue;
        }
        ReadStream in(c.bytes);
        ASSERT_TRUE(in.Stream().Seek(8, TGStream::ORIGIN_BEGIN));
        EXPECT_FALSE(music.LoadFromStream(in.Stream()));
        // A refused load must leave the earlier fields whole, not a part of the damaged data.
        EXPECT_EQ(SavedBytes(music), before);
    }
    EXPECT_TRUE(trace.Contains("TGMusic: 268435456 fade records cannot be in the")) << trace.Text();
}

TEST_F(SoundStreamFormTest, AMusicFormReadFromAFileIsCheckedAgainstTheFilesSize) {
    halvorn::test::TempDir dir;
    std::vector<std::uint8_t> fixture = MusicFixture();
    const std::string good = dir.Write("music.bin", std::string(fixture.begin(), fixture.end()));
    // Track count 6 at offset 53. After reading it the position is 57, and the 108-byte file
    // leaves 51 bytes, which the trace check below expects.
    Bytes::OverwriteU32(fixture, kTrackCountAt, 6);
    const std::string bad = dir.Write("bad.bin", std::string(fixture.begin(), fixture.end()));

    TGFileStream goodFile(good.c_str(), TGFile::MODE_READ, 0);
    TGObject* read = TGObjectFactory::ReadObject(goodFile);
    EXPECT_NE(TGObjectCast<TGMusic>(read), nullptr);
    delete read;
    TGFileStream badFile(bad.c_str(), TGFile::MODE_READ, 0);
    EXPECT_EQ(TGObjectFactory::ReadObject(badFile), nullptr);
    // The file-backed stream knows its size, so the count is refused before any track is read.
    EXPECT_TRUE(trace.Contains("TGMusic: 6 tracks cannot be in the 51 bytes left")) << trace.Text();
}

TEST_F(SoundStreamFormTest, ARegionReadsItsFieldsRegistersItselfAndWritesThemBackByteForByte) {
    const std::vector<std::uint8_t> fixture = RegionFixture();
    TGSoundRegion* region = ReadTyped<TGSoundRegion>(fixture);
    ASSERT_NE(region, nullptr);
    EXPECT_STREQ(region->GetName(), "Cockpit");
    EXPECT_EQ(region->GetState(), TGSoundRegion::kDisabled);
    EXPECT_EQ(region->GetPosition().x, 1.5f);
    EXPECT_EQ(region->GetPosition().y, -2.0f);
    EXPECT_EQ(region->GetPosition().z, 3.25f);
    // The rotation's columns are the images of the axes.
    const SgMatrix3x3& rotation = region->GetRotation();
    // Column 0 is the image of x, (0, 1, 0). Column 1 is the image of y, (0, 0, 1). Column 2 is
    // the image of z, (1, 0, 0).
    const float expected[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(rotation.m[row][column], expected[row][column]) << row << "," << column;
        }
    }
    EXPECT_EQ(TGSoundRegion::FindRegion("Cockpit"), region);
    EXPECT_EQ(TGLoadedObjectMap::Find(kRegionId), region);
    EXPECT_EQ(SavedBytes(*region), fixture);

    // A second region of that name replaces the first, which leaves both maps.
    TGSoundRegion* second = ReadTyped<TGSoundRegion>(RegionFixture("Cockpit", kRegionId + 1));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(trace.Contains("Duplicate region (Cockpit) created.  Deleting old region."));
    EXPECT_EQ(TGSoundRegion::FindRegion("Cockpit"), second);
    EXPECT_EQ(TGLoadedObjectMap::Find(kRegionId), nullptr);
    EXPECT_EQ(TGLoadedObjectMap::Find(kRegionId + 1), second);
    // Deleting the region takes it out of both the name lookup and the loaded-object map.
    delete second;
    EXPECT_EQ(TGSoundRegion::FindRegion("Cockpit"), nullptr);
    EXPECT_EQ(TGLoadedObjectMap::Find(kRegionId + 1), nullptr);

    // A quaternion of another length is taken as its direction: (0, 0, 0, 2e30) is half a turn
    // about z, whose matrix would overflow unscaled.
    std::vector<std::uint8_t> stretched = RegionFixture("Tail", kRegionId + 2);
    // Rewrites the last 16 bytes, the quaternion, with (0, 0, 0, 2e30). Squaring 2e30 gives 4e60,
    // beyond the float range, so the rotation can only come out right if the quaternion is scaled
    // first.
    for (const auto& [at, value] : {std::pair{0u, 0.0f}, {4u, 0.0f}, {8u, 0.0f}, {12u, 2e30f}}) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Bytes::OverwriteU32(stretched, stretched.size() - 16 + at, bits);
    }
    TGSoundRegion* tail = ReadTyped<TGSoundRegion>(stretched);
    ASSERT_NE(tail, nullptr);
    const float halfTurn[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(tail->GetRotation().m[row][column], halfTurn[row][column]) << row << "," << column;
        }
    }
    delete tail;
}

TEST_F(SoundStreamFormTest, ADamagedRegionIsRefusedAndLeavesNoRegionBehind) {
    // A region already named "Main" that a successful read of the fixture would replace. The
    // checks below show that it stays.
    auto* main = new TGSoundRegion("Main");
    const std::vector<std::uint8_t> fixture = RegionFixture("Main");
    std::vector<std::vector<std::uint8_t>> damaged;
    // Prefixes from 8 bytes up to one byte short of the 49-byte fixture, each ending inside the
    // name, the state or a float.
    for (std::size_t cut = 8; cut < fixture.size(); ++cut) {
        damaged.emplace_back(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    for (const std::uint32_t bits : {0x7F800000u, 0x7FC00000u}) {  // infinity, not a number
        // 8 + 9 + 4 = 21 is position x: "Main" takes a 4-byte length and 5 bytes, and the state
        // takes 4 bytes. size - 4 is the last quaternion value.
        for (const std::size_t at : {std::size_t{8 + 9 + 4}, fixture.size() - 4}) {
            damaged.push_back(fixture);
            Bytes::OverwriteU32(damaged.back(), at, bits);
        }
    }
    damaged.push_back(fixture);
    // Offset 8 is the name's length, set far beyond the 41 bytes that follow it.
    Bytes::OverwriteU32(damaged.back(), 8, 0x40000000u);  // a name longer than the data
    damaged.push_back(fixture);
    for (std::size_t at = fixture.size() - 16; at < fixture.size(); at += 4) {
        Bytes::OverwriteU32(damaged.back(), at, 0);  // a quaternion of length 0
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadTyped<TGSoundRegion>(damaged[i]), nullptr);
        EXPECT_EQ(TGSoundRegion::FindRegion("Main"), main) << "the region of that name stays";
        // A refused region is also never entered under its stored id.
        EXPECT_EQ(TGLoadedObjectMap::Find(kRegionId), nullptr);
    }
    // No damaged read got as far as registering its name.
    EXPECT_FALSE(trace.Contains("Duplicate region"));
}

}  // namespace

}  // namespace sound_stream_form_test
