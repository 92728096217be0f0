/*
 * Tests TGString, a UTF-16 string with a cached narrow copy. The tests cover construction and
 * assignment from narrow, wide and null sources, appending and inserting (also from the string's
 * own buffer), truncation, lower-casing, comparison, substrings, and saving and loading as a
 * 32-bit little-endian length followed by 16-bit little-endian characters. Text turns a string
 * into std::u16string, reading a null buffer as empty. SharedEmpty fetches the buffer of a
 * default-constructed string; the tests expect every emptied string to point at it and nothing
 * ever to write into it. ByteSource and ByteSink stand in for streams, and ByteSource also records
 * peak allocator use, so load tests can bound what a bogus length makes the loader allocate.
 */
#include "framework/text/TGString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/files/TGBufferStream.h"
#include "framework/files/TGStream.h"
#include "framework/memory/TGMemory.h"

namespace tg_string_test {

namespace {

// A null buffer is read as empty because std::u16string cannot be built from a null pointer. The
// length comes from GetLength rather than a terminator search.
std::u16string Text(const TGString& s) {
    return s.GetBuffer() == nullptr ? std::u16string()
                                    : std::u16string(s.GetBuffer(), static_cast<std::size_t>(s.GetLength()));
}

// The static string lives for the whole run, so its buffer address stays the same across
// comparisons.
const char16_t* SharedEmpty() {
    static const TGString empty;
    return empty.GetBuffer();
}

// A read stream over fixed bytes. It notes the most bytes the allocator had in use while it was
// read, and may claim to have more data than it yields.
class ByteSource : public TGStream {
public:
    explicit ByteSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // The peak is sampled on every call, so it sees anything the loader allocated before asking
    // for the characters. A negative count is treated as 0, and the result is the smaller of count
    // and what remains: with 11 bytes at position 10, a count of 4 gives 1.
    std::int32_t Read(void* buffer, std::int32_t count) override {
        peakInUse_ = std::max(peakInUse_, TGGetAllocationStats().bytesInUse);
        const auto n = static_cast<std::int32_t>(
            std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), bytes_.size() - position_));
        if (n > 0) {
            std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
        }
        position_ += static_cast<std::size_t>(n);
        return n;
    }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    bool IsAtEnd() override { return position_ == bytes_.size(); }
    std::int32_t Tell() override { return static_cast<std::int32_t>(position_); }

    std::size_t Position() const { return position_; }
    std::uint32_t PeakInUse() const { return peakInUse_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::uint32_t peakInUse_ = 0;
};

// A write stream that keeps every byte.
class ByteSink : public TGStream {
public:
    // Every byte is kept, and the full count is always reported as written.
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    std::vector<std::uint8_t> bytes;
};

TEST(TGStringTest, ConstructionWidensBytesAndKeepsNull) {
    const TGString latin("A\xe9\xff");
    // Bytes 0xE9 and 0xFF widen to 0x00E9 and 0x00FF, not sign-extended.
    EXPECT_EQ(Text(latin), (std::u16string{u'A', 0xE9, 0xFF}));
    EXPECT_EQ(latin.GetBuffer()[3], 0) << "zero-terminated";

    const TGString none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.GetBuffer(), nullptr);
    EXPECT_EQ(none.GetLength(), 0);

    // An empty narrow text gives the shared empty buffer, unlike nullptr, which gives a null
    // buffer.
    EXPECT_EQ(TGString("").GetBuffer(), SharedEmpty());
    EXPECT_EQ(TGString().GetLength(), 0);

    const TGString wide(u"\u263Ax");
    EXPECT_EQ(Text(wide), u"\u263Ax");
    const TGString copy(wide);
    EXPECT_EQ(Text(copy), u"\u263Ax");
    // A copy owns its own buffer.
    EXPECT_NE(copy.GetBuffer(), wide.GetBuffer());
    EXPECT_EQ(TGString(none).GetBuffer(), nullptr);
}

TEST(TGStringTest, AssignmentFromOwnBufferAndNull) {
    TGString s("abcd");
    s = s.GetBuffer();  // its own buffer: nothing happens
    EXPECT_EQ(Text(s), u"abcd");
    // The source lies inside the buffer being replaced, so the assignment is expected to read it
    // before the old buffer goes.
    s = s.GetBuffer() + 2;  // a part of its own buffer
    EXPECT_EQ(Text(s), u"cd");
    TGString& same = s;  // through a reference, as self-assignment happens in real code
    s = same;
    EXPECT_EQ(Text(s), u"cd");
    // GetNarrow returns the copy held by s itself, which the assignment replaces.
    s = s.GetNarrow();  // its own narrow copy
    EXPECT_EQ(Text(s), u"cd");

    s = static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetLength(), 0);
    s = u"xy";
    EXPECT_EQ(Text(s), u"xy");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    s = TGString("moved");
    EXPECT_EQ(Text(s), u"moved");
}

TEST(TGStringTest, ClearingTwiceFreesNothingTheSecondTime) {
    TGString s("some text");
    const std::uint32_t withText = TGGetAllocationStats().bytesInUse;
    s.Clear();
    const std::uint32_t cleared = TGGetAllocationStats().bytesInUse;
    // Allocation statistics are global, so nothing is allocated between the two readings.
    EXPECT_LT(cleared, withText);
    EXPECT_EQ(s.GetBuffer(), SharedEmpty());
    s.Clear();
    // Clearing a string that already uses the shared buffer must not free or allocate anything.
    EXPECT_EQ(TGGetAllocationStats().bytesInUse, cleared);
    EXPECT_EQ(s.GetBuffer(), SharedEmpty());
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(TGStringTest, AppendGrowsAFreshBufferNeverTheSharedOne) {
    TGString s("ab");
    s.Clear();
    // After Clear the string points at the shared buffer, so appending must allocate a fresh one;
    // the next check confirms the shared terminator is untouched.
    EXPECT_TRUE(s.AppendNarrow("c\xe9"));
    EXPECT_EQ(Text(s), (std::u16string{u'c', 0xE9}));
    EXPECT_NE(s.GetBuffer(), SharedEmpty());
    EXPECT_EQ(SharedEmpty()[0], 0);
    EXPECT_EQ(Text(TGString()), u"");

    EXPECT_TRUE(s.AppendWide(u"\u263A"));
    EXPECT_TRUE(s.AppendString(TGString("!")));
    EXPECT_EQ(Text(s), (std::u16string{u'c', 0xE9, 0x263A, u'!'}));

    // Appending to itself, whole or in part, while the buffer moves.
    TGString self("ab");
    // "ab" appended to itself gives "abab", although the source is the buffer that grows.
    EXPECT_TRUE(self.AppendString(self));
    EXPECT_EQ(Text(self), u"abab");
    // GetBuffer() + 3 of "abab" points at "b", inside the buffer that the append may reallocate.
    EXPECT_TRUE(self.AppendWide(self.GetBuffer() + 3));
    EXPECT_EQ(Text(self), u"ababb");

    // A null buffer grows like an empty one; null and empty texts add nothing.
    TGString none(static_cast<const char*>(nullptr));
    EXPECT_TRUE(none.AppendNarrow(nullptr));
    EXPECT_TRUE(none.AppendWide(nullptr));
    EXPECT_TRUE(none.AppendString(TGString(static_cast<const char*>(nullptr))));
    EXPECT_TRUE(none.AppendNarrow("x"));
    EXPECT_EQ(Text(none), u"x");
}

TEST(TGStringTest, InsertAtRefusesIndexesOutsideTheString) {
    const struct {
        std::int32_t index;
        bool inserted;
        const char16_t* expected;
    } cases[] = {
        {0, true, u"#abc"}, {1, true, u"a#bc"},  {3, true, u"abc#"},
        {4, false, u"abc"}, {-1, false, u"abc"}, {1000000, false, u"abc"},
    };
    // Valid indexes run from 0 to the length, 3 here, which appends; anything outside leaves the
    // string unchanged and returns false.
    for (const auto& c : cases) {
        TGString s("abc");
        EXPECT_EQ(s.InsertAt(c.index, u'#'), c.inserted) << c.index;
        EXPECT_EQ(Text(s), c.expected) << c.index;
        EXPECT_EQ(s.GetBuffer()[s.GetLength()], 0);
    }

    TGString empty;
    // Inserting into a default string must allocate rather than write into the shared buffer.
    EXPECT_TRUE(empty.InsertAt(0, u'x'));
    EXPECT_EQ(Text(empty), u"x");
    EXPECT_EQ(SharedEmpty()[0], 0);

    // The narrow form sign-extends its byte.
    TGString s("ab");
    EXPECT_TRUE(s.InsertNarrowAt(1, '\xe9'));
    // The first call gives "a", 0xFFE9, "b"; inserting at 0 then gives the four characters
    // expected below.
    EXPECT_TRUE(s.InsertNarrowAt(0, 'z'));
    EXPECT_EQ(Text(s), (std::u16string{u'z', u'a', 0xFFE9, u'b'}));
}

TEST(TGStringTest, TruncateByClampsAtTheLength) {
    const struct {
        std::int32_t n;
        const char16_t* expected;
    } cases[] = {{0, u"abc"}, {1, u"ab"}, {3, u""}, {4, u""}, {0x7FFFFFFF, u""}, {-1, u"abc"}};
    // The count is clamped to the length: 1 on "abc" leaves "ab", and 4 or 0x7FFFFFFF leave "". A
    // negative count changes nothing.
    for (const auto& c : cases) {
        TGString s("abc");
        s.TruncateBy(c.n);
        EXPECT_EQ(Text(s), c.expected) << c.n;
        EXPECT_EQ(s.GetLength(), static_cast<std::int32_t>(std::char_traits<char16_t>::length(c.expected)));
        EXPECT_EQ(s.GetBuffer()[s.GetLength()], 0);
    }
    TGString none(static_cast<const char*>(nullptr));
    // A null string stays at length 0 rather than going negative.
    none.TruncateBy(2);
    EXPECT_EQ(none.GetLength(), 0);
}

TEST(TGStringTest, GetAtAndToLower) {
    TGString s("AbZ[@\xc9");
    EXPECT_EQ(s.GetAt(0), u'A');
    EXPECT_EQ(s.GetAt(5), 0xC9);
    // Index 6 equals the length and -1 is before the start; both read as 0.
    EXPECT_EQ(s.GetAt(6), 0);
    EXPECT_EQ(s.GetAt(-1), 0);
    // Only A to Z are folded: '[' and '@', next to that range, and 0xC9 stay as they are.
    s.ToLower();
    EXPECT_EQ(Text(s), (std::u16string{u'a', u'b', u'z', u'[', u'@', 0xC9}));
    TGString empty;
    // Lower-casing a default string must not write into the shared buffer.
    empty.ToLower();
    EXPECT_EQ(SharedEmpty()[0], 0);
}

TEST(TGStringTest, CompareIsAntisymmetricAndTreatsNullAsEmpty) {
    const TGString null(static_cast<const char*>(nullptr));
    const struct {
        TGString a;
        TGString b;
        bool caseSensitive;
        int sign;
    } cases[] = {
        {"Abc", "aBC", false, 0},
        {"Abc", "aBC", true, -1},  // 'A' (0x41) before 'a' (0x61)
        {"abc", "abc", true, 0},
        {"ab", "abc", true, -1},
        {"ab", "ABC", false, -1},
        {"b", "abc", false, 1},
        {"[", "a", false, -1},                                // only A to Z fold: '[' (0x5B) stays below 'a'
        {TGString(u"\u0100"), TGString(u"\u00ff"), true, 1},  // unsigned 16-bit order
        {null, null, true, 0},
        {null, "", false, 0},
        {null, TGString(), true, 0},
        {null, "a", false, -1},
    };
    // Only the sign of Compare is checked, mapped to -1, 0 or 1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        const std::string what = std::string(c.a.GetNarrow()) + " vs " + c.b.GetNarrow();
        EXPECT_EQ(sign(c.a.Compare(c.b, c.caseSensitive)), c.sign) << what;
        // Each pair is also compared the other way round, where the sign must flip.
        EXPECT_EQ(sign(c.b.Compare(c.a, c.caseSensitive)), -c.sign) << what;
    }
    // == follows case-insensitive comparison.
    EXPECT_TRUE(TGString("Abc") == TGString("aBC"));
    EXPECT_FALSE(TGString("Abc") == TGString("aBCd"));
    EXPECT_TRUE(TGString() == null);
}

TEST(TGStringTest, NarrowCopyMarksWideCharactersAndFollowsChanges) {
    TGString s(u"\u263A\u00e9z");
    const char* narrow = s.GetNarrow();
    ASSERT_NE(narrow, nullptr);
    // Characters above 0xFF become 0x01 in the narrow copy; 0xE9 keeps its value.
    EXPECT_STREQ(narrow, "\x01\xe9z");
    EXPECT_EQ(s.GetNarrow(), narrow) << "cached";

    s.AppendNarrow("!");
    // The narrow copy follows later changes to the string, not the text cached before them.
    EXPECT_STREQ(s.GetNarrow(), "\x01\xe9z!");
    s.ToLower();
    s.TruncateBy(1);
    EXPECT_STREQ(s.GetNarrow(), "\x01\xe9z");
    s.Clear();
    EXPECT_STREQ(s.GetNarrow(), "");
    // A null string's narrow copy is an empty text, not a null pointer.
    EXPECT_STREQ(TGString(static_cast<const char*>(nullptr)).GetNarrow(), "");
}

TEST(TGStringTest, PrefixSuffixAndSubstringClipAtTheEnds) {
    const TGString s("abcd");
    const struct {
        const char* what;
        TGString result;
        const char16_t* expected;
    } cases[] = {
        {"Substring(2, 3)", s.Substring(2, 3), u"cd"},
        {"Substring(2, 4)", s.Substring(2, 4), u"cd"},  // never characters before the start
        {"Substring(1, 2)", s.Substring(1, 2), u"bc"},
        {"Substring(0, 4)", s.Substring(0, 4), u"abcd"},
        {"Substring(0, 99)", s.Substring(0, 99), u"abcd"},
        {"Substring(3, 0x7FFFFFFF)", s.Substring(3, 0x7FFFFFFF), u"d"},
        {"Substring(4, 1)", s.Substring(4, 1), u""},
        {"Substring(9, 1)", s.Substring(9, 1), u""},
        {"Substring(-1, 2)", s.Substring(-1, 2), u""},
        {"Substring(1, 0)", s.Substring(1, 0), u""},
        {"Substring(1, -3)", s.Substring(1, -3), u""},
        {"Prefix(2)", s.Prefix(2), u"ab"},
        {"Prefix(10)", s.Prefix(10), u"abcd"},
        {"Prefix(0)", s.Prefix(0), u""},
        {"Suffix(3)", s.Suffix(3), u"bcd"},
        {"Suffix(4)", s.Suffix(4), u"abcd"},
        {"Suffix(10)", s.Suffix(10), u"abcd"},
        {"Suffix(0)", s.Suffix(0), u""},
        {"Suffix(-2)", s.Suffix(-2), u""},
    };
    // A start at or past the length, a negative start and a count of zero or less all give an
    // empty result.
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.result), c.expected) << c.what;
        // An empty result is the shared empty string, never a null buffer.
        ASSERT_NE(c.result.GetBuffer(), nullptr) << c.what;
        EXPECT_EQ(c.result.GetBuffer()[c.result.GetLength()], 0) << c.what;
        // A result never shares the source's buffer, even when it holds all of it.
        EXPECT_TRUE(c.result.GetBuffer() != s.GetBuffer()) << c.what;
    }
    EXPECT_EQ(s.Prefix(0).GetBuffer(), SharedEmpty());
    // A prefix of a null string is still the shared empty string.
    EXPECT_EQ(TGString(static_cast<const char*>(nullptr)).Prefix(3).GetBuffer(), SharedEmpty());
}

TEST(TGStringTest, SaveWritesLengthThenCharactersLittleEndian) {
    ByteSink sink;
    EXPECT_TRUE(TGString(u"A\u263A").SaveToStream(sink));
    // The length 2 comes first as four little-endian bytes, then 'A' as 0x41 0x00 and U+263A as
    // 0x3A 0x26.
    EXPECT_EQ(sink.bytes, (std::vector<std::uint8_t>{0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x3A, 0x26}));

    ByteSink empty;
    EXPECT_TRUE(TGString(static_cast<const char*>(nullptr)).SaveToStream(empty));
    // A null string saves as length 0 with no characters.
    EXPECT_EQ(empty.bytes, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(TGStringTest, LoadReadsAStoredString) {
    for (const bool strictBefore : {false, true}) {
        // Length 3 is followed by three characters and one extra byte that must stay unread: 4 + 3
        // × 2 = 10 bytes are consumed.
        ByteSource source({0x03, 0x00, 0x00, 0x00, 0x41, 0x00, 0x3A, 0x26, 0x00, 0x01, 0x7F});
        source.SetStrict(strictBefore);
        TGString s("old");
        ASSERT_TRUE(s.LoadFromStream(source));
        EXPECT_EQ(Text(s), (std::u16string{u'A', 0x263A, 0x0100}));
        EXPECT_EQ(s.GetBuffer()[3], 0);
        EXPECT_EQ(source.Position(), 10u) << "exactly the stored string is consumed";
        // Whatever strict setting the stream had before loading, it has afterwards.
        EXPECT_EQ(source.IsStrict(), strictBefore);
    }

    ByteSource empty({0, 0, 0, 0});
    TGString s("old");
    ASSERT_TRUE(s.LoadFromStream(empty));
    // An empty stored string replaces "old" with the shared empty buffer.
    EXPECT_EQ(s.GetBuffer(), SharedEmpty());
}

// Lengths from files and the network are not trusted: too long, negative or huge lengths fail
// cleanly, restore the strict setting and never allocate more than the data could fill.
TEST(TGStringTest, LoadRejectsHostileLengths) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"length 3, two characters", {0x03, 0, 0, 0, 0x61, 0, 0x62, 0}},
        {"length 2, one and a half characters", {0x02, 0, 0, 0, 0x61, 0, 0x62}},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0}},
        {"most negative length", {0x00, 0x00, 0x00, 0x80}},
        {"largest length", {0xFF, 0xFF, 0xFF, 0x7F, 0x61, 0, 0x62, 0}},
        {"length of a million, 5000 characters",
         [] {
             // 5000 characters of 'A' follow, in 4 + 2 × 5000 bytes.
             std::vector<std::uint8_t> v{0x40, 0x42, 0x0F, 0x00};
             v.resize(4 + 2 * 5000, 0x41);
             return v;
         }()},
        {"short length field", {0x03, 0x00}},
        {"no data", {}},
    };
    // Every case is run with both strict settings, since the setting must come back either way.
    for (const bool strictBefore : {false, true}) {
        for (const auto& c : cases) {
            ByteSource source(c.bytes);
            source.SetStrict(strictBefore);
            TGString s("old");
            const std::uint32_t before = TGGetAllocationStats().bytesInUse;
            EXPECT_FALSE(s.LoadFromStream(source)) << c.what;
            EXPECT_EQ(source.IsStrict(), strictBefore) << c.what;
            EXPECT_EQ(s.GetLength(), 0) << c.what;
            // A failed load leaves the shared empty string, not "old" and not a partial text.
            EXPECT_EQ(s.GetBuffer(), SharedEmpty()) << c.what;
            // Two bytes per character plus the doubling slack: far below what the length asks.
            const std::uint32_t grew = source.PeakInUse() > before ? source.PeakInUse() - before : 0;
            EXPECT_LT(grew, 64u * 1024u) << c.what;
        }
    }
}

// The way event payloads are read: strings one after the other from a memory buffer.
TEST(TGStringTest, LoadsConsecutiveStringsFromABufferStream) {
    std::uint8_t bytes[] = {
        0x02, 0x00, 0x00, 0x00, 0x48, 0x00, 0x69, 0x00,  // "Hi"
        0x00, 0x00, 0x00, 0x00,                          // ""
        0x05, 0x00, 0x00, 0x00, 0x41, 0x00,              // 5 announced, 1 present
    };
    TGBufferStream stream(sizeof bytes, bytes, TGBufferStream::DIRECTION_READ, false);
    TGString s;
    // "Hi" consumes 8 bytes and the empty string 4, leaving the last 6 for the third load.
    ASSERT_TRUE(s.LoadFromStream(stream));
    EXPECT_EQ(Text(s), u"Hi");
    ASSERT_TRUE(s.LoadFromStream(stream));
    EXPECT_EQ(Text(s), u"");
    // The third load announces 5 characters but finds 1, so it fails and leaves an empty string.
    EXPECT_FALSE(s.LoadFromStream(stream));
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_FALSE(stream.IsStrict());
    // The failed load still consumed the last bytes, so the stream is at its end.
    EXPECT_TRUE(stream.IsAtEnd());
}

}  // namespace

}  // namespace tg_string_test
