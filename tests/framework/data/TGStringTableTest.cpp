/*
 * Tests how TGStringTable loads table files from bytes, what TGStringTableWriter writes, and how
 * TGStringTableRegistry shares loaded tables. Two byte fixtures spell out valid format-0 and
 * format-1 files. The damage tests overwrite single fields of the format-0 fixture and expect the
 * load to fail, the table to stay empty, and "<name> is refused" to appear in the debug output
 * that LogCapture collects. Lookups ignore key case and return the shared EmptyEntry for unknown
 * keys. The registry tests run in a temporary working directory with archives mounted, acquire
 * tables by full path with use counts, and save and restore the list through a buffer stream.
 */
#include "framework/data/TGStringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/data/TGStringTableRegistry.h"
#include "framework/data/TGStringTableWriter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/trace/TGTrace.h"
#include "platform/DebugOutput.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace tg_string_table_test {

namespace {

using halvorn::test::ByteBuilder;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// A format-0 table of two entries, field by field:
//   0 magic, 4 version, 8 format, 12 entry count, 16 records (2 x 12), 40 key-block size,
//   44 keys (22), 66 text length, 70 texts (27 characters), 124 audio-name size, 128 names (9).
Bytes FormatZeroTable() {
    // The second record points 16 bytes into the keys, 16 characters into the texts and 8 bytes
    // into the audio names, just past "TimeLeftSeconds\0", "%d seconds left\0" and "vo_time\0".
    // The damage cases below depend on these offsets.
    return ByteBuilder()
        .U32(0x1701)
        .U32(1)
        .U32(0)
        .U32(2)
        .U32(0)
        .U32(0)
        .U32(0)  // "TimeLeftSeconds", "%d seconds left", "vo_time"
        .U32(16)
        .U32(16)
        .U32(8)  // "Hello", "Hallo Welt", ""
        .U32(22)
        .Raw(std::string_view("TimeLeftSeconds\0Hello\0", 22))
        .U32(27)
        .Wide(std::u16string_view(u"%d seconds left\0Hallo Welt\0", 27))
        .U32(9)
        .Raw(std::string_view("vo_time\0\0", 9))
        .Data();
}

// A format-1 table: one entry in audio group 3, two group names, no audio names.
Bytes FormatOneTable() {
    return ByteBuilder()
        .U32(0x1701)
        .U32(1)
        .U32(1)
        .U32(1)
        .U32(2)
        .U32(0)
        .U32(0)
        .U32(0)
        .U32(0)
        .U32(2)
        .Raw(std::string_view("K\0", 2))
        .U32(2)
        .Wide(std::u16string_view(u"\u00e9\0", 2))
        .U32(0)  // no audio names
        .U32(1)
        .U8(3)
        .U32(0)
        .U32(6)
        .U32(12)
        .Raw(std::string_view("Music\0Voice\0", 12))
        .Data();
}

// A null text buffer reads as an empty string, so an entry without text compares equal to u"".
std::u16string Text(const TGStringTable::Entry& e) { return e.text.GetBuffer() != nullptr ? e.text.GetBuffer() : u""; }

// Captures debugger output (where refused tables are reported) while it lives.
class LogCapture {
public:
    const std::string& Text() const { return log_; }

private:
    TempDir dir_;
    ScopedWorkingDir work_{dir_.Path()};
    halvorn::test::ScopedTraceState trace_;
    std::string log_;
    // log_ is declared before sink_, so it is built before the callback can append to it. Members
    // are destroyed in reverse order, so the sink goes first.
    halvorn::test::ScopedDebugOutput sink_{[this](std::string_view text) { log_ += text; }};
};

TEST(TGStringTableTest, LooksUpKeysIgnoringCase) {
    TGStringTable table;
    ASSERT_TRUE(table.LoadBytes(FormatZeroTable(), "t.tbl"));
    EXPECT_EQ(table.GetEntryCount(), 2);
    EXPECT_EQ(table.GetFormat(), 0u);
    for (const char* key : {"TimeLeftSeconds", "timeleftseconds", "TIMELEFTSECONDS"}) {
        EXPECT_EQ(Text(table.Lookup(key)), u"%d seconds left") << key;
        // Audio names are found by key in the same case-insensitive way.
        EXPECT_STREQ(table.GetAudioName(key), "vo_time") << key;
        EXPECT_EQ(table.Lookup(key).audioGroup, 1) << key;
    }
    EXPECT_EQ(Text(table.Lookup("hello")), u"Hallo Welt");
    // An entry with an empty audio name gives "", while an unknown key gives null.
    EXPECT_STREQ(table.GetAudioName("Hello"), "");
    // Every unknown key returns the one shared EmptyEntry, so the check compares addresses.
    EXPECT_EQ(&table.Lookup("Missing"), &TGStringTable::EmptyEntry());
    EXPECT_EQ(Text(table.Lookup("Missing")), u"");
    EXPECT_EQ(table.GetAudioName("Missing"), nullptr);
    EXPECT_EQ(&table.Lookup(nullptr), &TGStringTable::EmptyEntry());
}

TEST(TGStringTableTest, FormatOneHasAudioGroups) {
    TGStringTable table;
    ASSERT_TRUE(table.LoadBytes(FormatOneTable(), "g.tbl"));
    EXPECT_EQ(Text(table.Lookup("k")), u"\u00e9");
    EXPECT_EQ(table.Lookup("k").audioGroup, 3);
    EXPECT_STREQ(table.GetAudioName("k"), "");
    EXPECT_EQ(table.GetAudioGroupCount(), 2);
    EXPECT_STREQ(table.GetAudioGroupName(0), "Music");
    EXPECT_STREQ(table.GetAudioGroupName(1), "Voice");
    // A group index past the group count gives null.
    EXPECT_EQ(table.GetAudioGroupName(2), nullptr);
}

TEST(TGStringTableTest, CorruptTablesAreRefusedWithALoggedError) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // OverwriteU32 writes a 32-bit value at a byte offset. For the single-byte cases, b[65] is the
    // last key byte (44 + 22 - 1), the terminator of "Hello". b[122] lies in the final two-byte
    // terminator of the texts, which start at 70 and hold 27 characters. b[136] is the last
    // audio-name byte (128 + 9 - 1).
    const auto set32 = ByteBuilder::OverwriteU32;
    // Offsets 28, 32 and 36 hold the second record's key, text and audio-name offsets. Setting
    // each to its block's size (22 bytes, 27 characters, 9 bytes) points just past the block's
    // end. The case-differing keys rewrite the key block to "Hello\0HELLO\0" and point the second
    // record at offset 6, which gives two keys that collide when case is ignored.
    const std::vector<Case> cases = {
        {"wrong magic", [&](Bytes& b) { set32(b, 0, 0x1702); }},
        {"version 2", [&](Bytes& b) { set32(b, 4, 2); }},
        {"format 2", [&](Bytes& b) { set32(b, 8, 2); }},
        {"key offset at the block end", [&](Bytes& b) { set32(b, 28, 22); }},
        {"huge key offset", [&](Bytes& b) { set32(b, 28, 0xFFFFFFF0u); }},
        {"key without terminator", [](Bytes& b) { b[65] = 'x'; }},
        {"text offset at the block end", [&](Bytes& b) { set32(b, 32, 27); }},
        {"text without terminator", [](Bytes& b) { b[122] = 'x'; }},
        {"audio-name offset out of range", [&](Bytes& b) { set32(b, 36, 9); }},
        {"audio name without terminator", [](Bytes& b) { b[136] = 'x'; }},
        {"key block larger than the file", [&](Bytes& b) { set32(b, 40, 0xFFFFFFFFu); }},
        {"text block larger than the file", [&](Bytes& b) { set32(b, 66, 0x7FFFFFFFu); }},
        {"more entries than records", [&](Bytes& b) { set32(b, 12, 50); }},
        {"cut inside the texts", [](Bytes& b) { b.resize(100); }},
        {"cut inside the header", [](Bytes& b) { b.resize(10); }},
        {"empty", [](Bytes& b) { b.clear(); }},
        {"keys differing in case",
         [](Bytes& b) { std::memcpy(b.data() + 44, "Hello\0HELLO\0", 12), std::memcpy(b.data() + 28, "\x06", 1); }},
    };
    // Each case starts from a fresh fixture, so damage from one case never carries into the next.
    for (const Case& c : cases) {
        Bytes bytes = FormatZeroTable();
        c.damage(bytes);
        // A new capture per case means each log holds only that case's refusal.
        LogCapture log;
        TGStringTable table;
        EXPECT_FALSE(table.LoadBytes(bytes, "bad.tbl")) << c.name;
        // A refused load leaves no entries behind.
        EXPECT_EQ(table.GetEntryCount(), 0) << c.name;
        EXPECT_EQ(&table.Lookup("Hello"), &TGStringTable::EmptyEntry()) << c.name;
        EXPECT_NE(log.Text().find("bad.tbl is refused"), std::string::npos) << c.name << ": " << log.Text();
    }

    // For the format-one damage only the failed load is checked, not the log.
    Bytes groups = FormatOneTable();
    groups[32] = 1;  // group index 1 of a one-byte group block
    TGStringTable table;
    EXPECT_FALSE(table.LoadBytes(groups, "g.tbl"));
    groups = FormatOneTable();
    groups[groups.size() - 20] = 12;  // second group name offset at the block end
    EXPECT_FALSE(table.LoadBytes(groups, "g.tbl"));
}

// Records may share a key or a text, but a small file of many records on one long text (or key)
// must not turn into gigabytes of copies or hours of hashing: it is refused.
TEST(TGStringTableTest, SharedLongTextsAndKeysAreBounded) {
    // Format 0, `count` records on key `keyOf(i)` and text offset 0 of one text of `textLength`
    // characters; keys are "k0", "k1", ... or one long shared key.
    auto table = [](std::uint32_t count, std::uint32_t textLength, std::uint32_t sharedKeyLength) {
        std::string keys;
        std::vector<std::uint32_t> keyOffsets;
        // With a shared key length, every record points at offset 0 of one key of that many
        // characters. Otherwise each record gets its own short key "k<i>".
        if (sharedKeyLength > 0) {
            keys = std::string(sharedKeyLength, 'k') + '\0';
            keyOffsets.assign(count, 0);
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                keyOffsets.push_back(static_cast<std::uint32_t>(keys.size()));
                keys += "k" + std::to_string(i) + '\0';
            }
        }
        ByteBuilder b;
        b.U32(0x1701).U32(1).U32(0).U32(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Every record uses text offset 0 and audio-name offset 0.
            b.U32(keyOffsets[i]).U32(0).U32(0);
        }
        // The text length field counts the terminator written by U16(0), hence textLength + 1. The
        // audio-name block after the texts is empty.
        b.U32(static_cast<std::uint32_t>(keys.size())).Raw(keys).U32(textLength + 1);
        b.Wide(std::u16string(textLength, u'x')).U16(0).U32(0);
        return b.Data();
    };
    struct Case {
        const char* name;
        std::uint32_t count, textLength, sharedKeyLength;
        const char* reason;  // null: loads
    };
    // kMaxTextCharacters is the limit for the texts summed over all records, where a shared text
    // counts once for each record that uses it. For example, 0xFFFF records of limit / 0xFFFF + 1
    // characters each always add up to more than limit, while 1000 records of 5 characters add up
    // to only 5000.
    const std::uint32_t limit = static_cast<std::uint32_t>(TGStringTable::kMaxTextCharacters);
    const std::vector<Case> cases = {
        {"short shared text", 1000, 5, 0, nullptr},
        {"texts past the limit", 0xFFFF, limit / 0xFFFF + 1, 0, "the texts are too long in total"},
        {"one long key shared", 40, 0, 1u << 20, "the keys are too long in total"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TGStringTable loaded;
        EXPECT_EQ(loaded.LoadBytes(table(c.count, c.textLength, c.sharedKeyLength), "shared.tbl"), c.reason == nullptr)
            << c.name;
        if (c.reason != nullptr) {
            EXPECT_NE(log.Text().find(c.reason), std::string::npos) << c.name << ": " << log.Text();
        } else {
            EXPECT_EQ(loaded.GetEntryCount(), c.count) << c.name;
            // "K3" finds the key "k3" because case is ignored, and its text is the shared text of
            // textLength characters.
            EXPECT_EQ(static_cast<std::uint32_t>(loaded.Lookup("K3").text.GetLength()), c.textLength) << c.name;
        }
    }
}

// Whatever order the records come in, every key is found (the entries are kept sorted by hash).
TEST(TGStringTableTest, EveryKeyOfALargeTableIsFound) {
    TGStringTableWriter writer(0);
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) {
        // 3001 is prime and 7919 % 3001 = 1917 is not zero, so i * 7919 % 3001 differs for each i
        // from 0 to 2999 (i = 1 gives Key1917). The keys are therefore distinct, as AddEntry
        // requires, and they arrive in scrambled order.
        keys.push_back("Key" + std::to_string(i * 7919 % 3001));
        ASSERT_TRUE(
            writer.AddEntry(keys.back(), u"t" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)), "", 1));
    }
    TGStringTable table;
    ASSERT_TRUE(table.LoadBytes(writer.Build(), "large.tbl"));
    ASSERT_EQ(table.GetEntryCount(), 3000);
    for (int i = 0; i < 3000; ++i) {
        EXPECT_EQ(Text(table.Lookup(keys[static_cast<std::size_t>(i)].c_str())),
                  u"t" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)))
            << keys[static_cast<std::size_t>(i)];
    }
    // Every generated number is below 3001, so Key3001 is never added.
    EXPECT_EQ(&table.Lookup("Key3001"), &TGStringTable::EmptyEntry());
}

// The writer lays the fields out exactly as the byte fixtures do.
TEST(TGStringTableTest, WriterBuildsTheFileForm) {
    TGStringTableWriter zero(0);
    ASSERT_TRUE(zero.AddEntry("TimeLeftSeconds", u"%d seconds left", "vo_time", 1));
    ASSERT_TRUE(zero.AddEntry("Hello", u"Hallo Welt", "", 1));
    std::string reason;
    // A key that matches an existing one except for case is rejected, and the reason names the key
    // already present.
    EXPECT_FALSE(zero.AddEntry("HELLO", u"x", "", 1, &reason));
    EXPECT_NE(reason.find("Hello"), std::string::npos);
    // Empty keys are rejected too, and so is any text holding a zero character.
    EXPECT_FALSE(zero.AddEntry("", u"x", "", 1));
    EXPECT_FALSE(zero.AddEntry("z", std::u16string(u"a\0b", 3), "", 1));
    // Rejected entries leave nothing behind, so the built bytes equal the fixture exactly.
    EXPECT_EQ(zero.Build(), FormatZeroTable());

    TGStringTableWriter one(1);
    ASSERT_TRUE(one.AddEntry("K", u"\u00e9", "", 3));
    ASSERT_TRUE(one.AddAudioGroup("Music"));
    ASSERT_TRUE(one.AddAudioGroup("Voice"));
    Bytes built = one.Build();
    // The writer always writes the audio names, here one empty one; the fixture has none.
    Bytes expected = FormatOneTable();
    // Because the bytes differ, the two tables are compared by what they load to.
    TGStringTable a;
    TGStringTable b;
    ASSERT_TRUE(a.LoadBytes(built, "a"));
    ASSERT_TRUE(b.LoadBytes(expected, "b"));
    EXPECT_EQ(Text(a.Lookup("k")), Text(b.Lookup("k")));
    EXPECT_EQ(a.Lookup("k").audioGroup, 3);
    EXPECT_STREQ(a.GetAudioGroupName(1), "Voice");
}

class RegistryFixture : public ::testing::Test {
protected:
    // Writes one valid table and one file that is not a table into the temporary folder, which is
    // the working directory when the archives are mounted.
    RegistryFixture() : work_(dir_.Path()) {
        const Bytes table = FormatZeroTable();
        dir_.Write("ui/strings.tbl", std::string(table.begin(), table.end()));
        dir_.Write("ui/bad.tbl", "not a table");
        TGArchiveManager::Instance().MountArchives();
    }
    // Releasing every table and shutting down the manager leaves the registry and the mounts empty
    // for the next test.
    ~RegistryFixture() override {
        TGStringTableRegistry::ReleaseAll();
        TGArchiveManager::Instance().Shutdown();
    }
    std::string Full(const char* name) const { return std::string(TGPlatform::Instance().GetBaseDirectory()) + name; }

    TempDir dir_;
    ScopedWorkingDir work_;
};

TEST_F(RegistryFixture, TablesAreSharedByNameWithUseCounts) {
    const std::string name = Full("ui/strings.tbl");
    TGStringTable* first = TGStringTableRegistry::Acquire(name.c_str(), true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TGStringTableRegistry::GetUseCount(first), 1);
    // Acquiring the same name returns the same table. With true the use count rises; with false it
    // stays the same.
    EXPECT_EQ(TGStringTableRegistry::Acquire(name.c_str(), true), first);
    EXPECT_EQ(TGStringTableRegistry::GetUseCount(first), 2);
    EXPECT_EQ(TGStringTableRegistry::Acquire(name.c_str(), false), first);
    EXPECT_EQ(TGStringTableRegistry::GetUseCount(first), 2);
    EXPECT_EQ(Text(first->Lookup("timeleftseconds")), u"%d seconds left");

    TGStringTableRegistry::Release(first, true);
    EXPECT_EQ(TGStringTableRegistry::GetUseCount(first), 1);  // still loaded
    // Release with false lowers the count but keeps the table even at zero. A later Release with
    // true removes it, which empties the registry.
    TGStringTableRegistry::Release(first, false);
    EXPECT_EQ(TGStringTableRegistry::GetUseCount(first), 0);  // kept without the destroy flag
    TGStringTableRegistry::Release(first, true);
    EXPECT_EQ(TGStringTableRegistry::GetCount(), 0u);

    // A file that does not load, a missing file and a null name all give null and register
    // nothing.
    EXPECT_EQ(TGStringTableRegistry::Acquire(Full("ui/bad.tbl").c_str(), true), nullptr);
    EXPECT_EQ(TGStringTableRegistry::Acquire(Full("ui/missing.tbl").c_str(), true), nullptr);
    EXPECT_EQ(TGStringTableRegistry::Acquire(nullptr, true), nullptr);
    EXPECT_EQ(TGStringTableRegistry::GetCount(), 0u);
}

TEST_F(RegistryFixture, TheListSurvivesAStream) {
    const std::string name = Full("ui/strings.tbl");
    // Three acquires with true give a use count of 3, and that count is what the stream records.
    TGStringTable* table = TGStringTableRegistry::Acquire(name.c_str(), true);
    TGStringTableRegistry::Acquire(name.c_str(), true);
    TGStringTableRegistry::Acquire(name.c_str(), true);
    std::vector<std::uint8_t> buffer(512);
    TGBufferStream out(512, buffer.data(), TGBufferStream::DIRECTION_WRITE, false);
    ASSERT_TRUE(TGStringTableRegistry::SaveToStream(out));
    const std::int32_t written = out.Tell();
    // Count, then the name as length with terminator and bytes, then the use count.
    const Bytes expected = ByteBuilder().U32(1).CountedText(name).U32(3).Data();
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + written), expected);

    TGStringTableRegistry::ReleaseAll();
    // After ReleaseAll the table is no longer registered, so its use count reads -1.
    EXPECT_EQ(TGStringTableRegistry::GetUseCount(table), -1);
    TGBufferStream in(written, buffer.data(), TGBufferStream::DIRECTION_READ, false);
    // Loading the list acquires the named table again with its saved count. Acquiring it with
    // false then finds it at 3 without raising the count.
    ASSERT_TRUE(TGStringTableRegistry::LoadFromStream(in));
    TGStringTable* again = TGStringTableRegistry::Acquire(name.c_str(), false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TGStringTableRegistry::GetUseCount(again), 3);

    // Data that end early or name a missing table fail.
    TGBufferStream cut(written - 2, buffer.data(), TGBufferStream::DIRECTION_READ, false);
    // Two bytes short cuts into the final 32-bit use count, so loading fails.
    EXPECT_FALSE(TGStringTableRegistry::LoadFromStream(cut));
    // A count of 0x7FFFFFFF with no names after it has to fail on the missing data.
    Bytes hostile = ByteBuilder().U32(0x7FFFFFFF).Data();
    TGBufferStream huge(static_cast<std::int32_t>(hostile.size()), hostile.data(), TGBufferStream::DIRECTION_READ,
                        false);
    EXPECT_FALSE(TGStringTableRegistry::LoadFromStream(huge));
}

}  // namespace

}  // namespace tg_string_table_test
