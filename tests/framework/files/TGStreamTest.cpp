/*
 * Tests the TGStream base class through TGBufferStream. Typed values use little-endian bytes,
 * strings carry a 4-byte length prefix, and the text helpers convert line ends and parse numbers.
 * Input reads from its own copy of some bytes. Written runs a write lambda against a 512-byte
 * buffer and returns the bytes up to Tell. MinimalStream overrides only Write, so the base's
 * default behaviour shows, both alone and when forwarding to an inner stream. A short read sets
 * STATE_END_OF_DATA and gives zero, or throws ReadFailed in strict mode. A string that does not
 * fit sets STATE_OVERFLOW.
 */
#include "framework/files/TGStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/files/TGBufferStream.h"
#include "framework/memory/TGMemory.h"

namespace tg_stream_test {

namespace {

using namespace std::string_literals;

// A read stream over a copy of some bytes.
class Input {
public:
    // bytes_ is declared before stream_, so it is built first and stream_ is given a pointer into
    // a string that already holds the data.
    explicit Input(std::string bytes)
        : bytes_(std::move(bytes)),
          stream_(static_cast<int32_t>(bytes_.size()), bytes_.data(), TGBufferStream::DIRECTION_READ, false) {}
    // These give tests direct access to the stream, as in in->ReadInt().
    TGBufferStream& operator*() { return stream_; }
    TGBufferStream* operator->() { return &stream_; }

private:
    std::string bytes_;
    TGBufferStream stream_;
};

// The bytes that `write` puts on a stream.
std::string Written(const std::function<void(TGStream&)>& write) {
    char buffer[512];
    TGBufferStream stream(sizeof buffer, buffer, TGBufferStream::DIRECTION_WRITE, false);
    write(stream);
    EXPECT_EQ(stream.GetError(), TGStream::STATE_OK);
    return std::string(buffer, static_cast<size_t>(stream.Tell()));
}

// A stream that implements only what it must: every other operation is the base's.
class MinimalStream : public TGStream {
public:
    using TGStream::TGStream;
    // Reports every byte as written and stores nothing.
    int32_t Write(const void*, int32_t count) override { return count; }
};

// Multi-byte integers come out lowest byte first. Floats and doubles come out as their IEEE-754
// bit patterns, also lowest byte first, so 1.0f appears as 00 00 80 3F. WriteLong accepts a signed
// or an unsigned value and writes the same four bytes either way.
TEST(TGStream, TypedWritesLayOutLittleEndianBytes) {
    struct Case {
        const char* label;
        std::function<void(TGStream&)> write;
        std::string bytes;
    };
    // WriteString writes a length and no terminator, while WriteCString counts and writes the
    // terminator. A null string writes just a zero length. WriteWideText writes bare UTF-16 units.
    // WriteNumber pads on the left to the width, puts padding before the minus sign, and never
    // cuts a number. WriteText turns a lone "\n" into "\r\n" but leaves an existing "\r\n" alone.
    const Case cases[] = {
        {"int", [](TGStream& s) { s.WriteInt(0x01020304); }, "\x04\x03\x02\x01"s},
        {"negative int", [](TGStream& s) { s.WriteInt(-2); }, "\xFE\xFF\xFF\xFF"s},
        {"uint", [](TGStream& s) { s.WriteUInt(0xA1B2C3D4u); }, "\xD4\xC3\xB2\xA1"s},
        {"short", [](TGStream& s) { s.WriteShort(-2); }, "\xFE\xFF"s},
        {"word", [](TGStream& s) { s.WriteWord(0xBEEF); }, "\xEF\xBE"s},
        {"long (signed)", [](TGStream& s) { s.WriteLong(int32_t{-1}); }, "\xFF\xFF\xFF\xFF"s},
        {"long (unsigned)", [](TGStream& s) { s.WriteLong(0x80000001u); }, "\x01\x00\x00\x80"s},
        {"char", [](TGStream& s) { s.WriteChar('A'); }, "A"s},
        {"bool",
         [](TGStream& s) {
             s.WriteBool(true);
             s.WriteBool(false);
         },
         "\x01\x00"s},
        {"float 1.0", [](TGStream& s) { s.WriteFloat(1.0f); }, "\x00\x00\x80\x3F"s},
        {"float -2.5", [](TGStream& s) { s.WriteFloat(-2.5f); }, "\x00\x00\x20\xC0"s},
        {"double 1.0", [](TGStream& s) { s.WriteDouble(1.0); }, "\x00\x00\x00\x00\x00\x00\xF0\x3F"s},
        {"string", [](TGStream& s) { s.WriteString("abc"); },
         "\x03\x00\x00\x00"
         "abc"s},
        {"empty string", [](TGStream& s) { s.WriteString(""); }, "\x00\x00\x00\x00"s},
        {"null string", [](TGStream& s) { s.WriteString(nullptr); }, "\x00\x00\x00\x00"s},
        {"C string", [](TGStream& s) { s.WriteCString("ab"); },
         "\x03\x00\x00\x00"
         "ab\x00"s},
        {"null C string", [](TGStream& s) { s.WriteCString(nullptr); }, "\x00\x00\x00\x00"s},
        {"wide text", [](TGStream& s) { s.WriteWideText(u"h\u263A"); }, "h\x00\x3A\x26"s},
        {"number padded with zeros", [](TGStream& s) { s.WriteNumber(42, 5, true); }, "00042"s},
        {"number padded with blanks", [](TGStream& s) { s.WriteNumber(42, 5, false); }, "   42"s},
        {"negative number, pad before the sign", [](TGStream& s) { s.WriteNumber(-7, 3, true); }, "0-7"s},
        {"number wider than its width", [](TGStream& s) { s.WriteNumber(12345, 2, true); }, "12345"s},
        {"text gains carriage returns", [](TGStream& s) { s.WriteText("a\nb\r\nc"); }, "a\r\nb\r\nc"s},
        {"text starting with a line feed", [](TGStream& s) { s.WriteText("\n\n"); }, "\r\n\r\n"s},
        {"null text", [](TGStream& s) { s.WriteText(nullptr); }, ""s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Written(c.write), c.bytes);
    }
}

TEST(TGStream, WriteResultsCountTheBytes) {
    char buffer[64];
    TGBufferStream stream(sizeof buffer, buffer, TGBufferStream::DIRECTION_WRITE, false);
    // The results count the bytes actually written. "a\nb" grows to 4, "xyz" is 4 + 3 = 7, and
    // "xy" with its terminator is 4 + 3 = 7.
    EXPECT_EQ(stream.WriteText("a\nb"), 4);
    EXPECT_EQ(stream.WriteString("xyz"), 7);
    EXPECT_EQ(stream.WriteCString("xy"), 7);
    EXPECT_EQ(stream.WriteNumber(5, 3, false), 3);
    EXPECT_EQ(stream.WriteDouble(0.5), 8);
}

TEST(TGStream, TypedReadsDecodeLittleEndianBytes) {
    Input in(
        "\x04\x03\x02\x01"
        "\xFE\xFF"
        "\xEF\xBE"
        "\x00\x00\x20\xC0"
        "\x00\x00\x00\x00\x00\x00\xF0\x3F"
        "\x02"
        "Z"
        "\xFF\xFF\xFF\xFF"
        "\x01\x00\x00\x80"
        "\x07\x00\x00\x00"s);
    EXPECT_EQ(in->ReadInt(), 0x01020304);
    EXPECT_EQ(in->ReadShort(), -2);
    EXPECT_EQ(in->ReadWord(), 0xBEEF);
    EXPECT_EQ(in->ReadFloat(), -2.5f);
    EXPECT_EQ(in->ReadDouble(), 1.0);
    EXPECT_TRUE(in->ReadBool());  // any non-zero byte
    EXPECT_EQ(in->ReadChar(), 'Z');
    EXPECT_EQ(in->ReadUInt(), 0xFFFFFFFFu);
    // ReadLong returns a signed value, so the bytes of 0x80000001 come back negative.
    EXPECT_EQ(in->ReadLong(), static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(in->ReadLongNoThrow(), 7u);
    EXPECT_EQ(in->GetError(), TGStream::STATE_OK);
    // The reads above take 4+2+2+4+8+1+1+4+4+4 = 34 bytes, which is every byte given.
    EXPECT_TRUE(in->IsAtEnd());
}

TEST(TGStream, ShortTypedReadsThrowWhenStrictAndGiveZeroOtherwise) {
    struct Case {
        const char* label;
        std::string bytes;
        std::function<double(TGStream&)> read;
        int32_t asked;
        int32_t got;
    };
    // asked is the size of the type and got is the number of bytes that existed. A double read
    // from 5 bytes, for example, asks for 8 and gets 5.
    const Case cases[] = {
        {"int from 2 bytes", "\xFF\xFF"s, [](TGStream& s) { return s.ReadInt(); }, 4, 2},
        {"uint from 3 bytes", "\xFF\xFF\xFF"s, [](TGStream& s) { return s.ReadUInt(); }, 4, 3},
        {"long from 1 byte", "\xFF"s, [](TGStream& s) { return s.ReadLong(); }, 4, 1},
        {"short from 1 byte", "\xFF"s, [](TGStream& s) { return s.ReadShort(); }, 2, 1},
        {"word from nothing", ""s, [](TGStream& s) { return s.ReadWord(); }, 2, 0},
        {"char from nothing", ""s, [](TGStream& s) { return s.ReadChar(); }, 1, 0},
        {"bool from nothing", ""s, [](TGStream& s) { return s.ReadBool(); }, 1, 0},
        {"float from 3 bytes", "\x00\x00\x80"s, [](TGStream& s) { return s.ReadFloat(); }, 4, 3},
        {"double from 5 bytes", "\xFF\xFF\xFF\xFF\xFF"s, [](TGStream& s) { return s.ReadDouble(); }, 8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        {
            Input in(c.bytes);
            in->SetStrict(true);
            try {
                // Every read lambda returns a value that converts to double, so one lambda type
                // serves all nine types.
                c.read(*in);
                ADD_FAILURE() << "no ReadFailed";
            } catch (const TGStream::ReadFailed& failed) {
                EXPECT_EQ(failed.asked, c.asked);
                EXPECT_EQ(failed.read, c.got);
            }
        }
        {
            // Without the flag the value is zero, never a mix of the bytes that did arrive.
            Input in(c.bytes);
            EXPECT_EQ(c.read(*in), 0.0);
            // A buffer stream reports a short read as STATE_END_OF_DATA, where a file stream
            // reports STATE_FILE_ERROR.
            EXPECT_EQ(in->GetError(), TGStream::STATE_END_OF_DATA);
        }
    }
}

// Even in strict mode, ReadLongNoThrow returns 0 for a short read instead of throwing.
TEST(TGStream, ReadLongNoThrowNeverThrows) {
    Input in("\x01\x02"s);
    in->SetStrict(true);
    EXPECT_EQ(in->ReadLongNoThrow(), 0u);
    EXPECT_EQ(in->ReadLongNoThrow(), 0u);
}

TEST(TGStream, ReadStringTakesALengthAndItsBytes) {
    struct Case {
        const char* label;
        std::string bytes;
        int32_t capacity;
        int32_t result;
        std::string text;
        int32_t state;
    };
    // Capacity includes the terminator, so 7 characters fit in 8 while 8 overflow and leave an
    // empty result. Zero and negative lengths give "" with STATE_OK. A length of 6 over only 4
    // bytes returns those 4 with STATE_END_OF_DATA.
    const Case cases[] = {
        {"fits",
         "\x03\x00\x00\x00"
         "abcX"s,
         8, 3, "abc", TGStream::STATE_OK},
        {"exactly capacity - 1",
         "\x07\x00\x00\x00"
         "abcdefg"s,
         8, 7, "abcdefg", TGStream::STATE_OK},
        {"length of the capacity overflows",
         "\x08\x00\x00\x00"
         "abcdefgh"s,
         8, 0, "", TGStream::STATE_OVERFLOW},
        {"huge length overflows",
         "\xFF\xFF\xFF\x7F"
         "abc"s,
         8, 0, "", TGStream::STATE_OVERFLOW},
        {"zero length",
         "\x00\x00\x00\x00"
         "abc"s,
         8, 0, "", TGStream::STATE_OK},
        {"negative length",
         "\xFB\xFF\xFF\xFF"
         "abc"s,
         8, 0, "", TGStream::STATE_OK},
        {"data ends early",
         "\x06\x00\x00\x00"
         "abcd"s,
         8, 4, "abcd", TGStream::STATE_END_OF_DATA},
        {"no length at all", "\x06\x00"s, 8, 0, "", TGStream::STATE_END_OF_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Input in(c.bytes);
        // The four '#' bytes past the capacity reveal any write beyond it.
        std::vector<char> buffer(static_cast<size_t>(c.capacity) + 4, '#');
        EXPECT_EQ(in->ReadString(buffer.data(), c.capacity), c.result);
        EXPECT_STREQ(buffer.data(), c.text.c_str());
        EXPECT_EQ(in->GetError(), c.state);
        // Nothing lands beyond the caller's capacity.
        for (size_t i = static_cast<size_t>(c.capacity); i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], '#');
        }
    }
    // Without room for even a terminator the length is still taken, so the next field reads right.
    for (const int32_t capacity : {8, 0, -1}) {
        SCOPED_TRACE(capacity);
        Input in(
            "\x01\x00\x00\x00"
            "a"s);
        char untouched = '#';
        // With capacity 8 and a null buffer, or capacity 0 or -1, the call overflows and leaves
        // the byte untouched. Only the 4-byte length is consumed, so ReadChar then finds the
        // string's 'a'.
        EXPECT_EQ(in->ReadString(capacity == 8 ? nullptr : &untouched, capacity), 0);
        EXPECT_EQ(in->GetError(), TGStream::STATE_OVERFLOW);
        EXPECT_EQ(untouched, '#');
        EXPECT_EQ(in->ReadChar(), 'a');
    }
}

// ReadNewString returns a new string only when the declared length ends in a zero byte that really
// exists. Comparing bytesInUse before and after shows that every failing case frees what it
// allocated.
TEST(TGStream, ReadNewStringNeedsItsTerminator) {
    struct Case {
        const char* label;
        std::string bytes;
        const char* text;  // null: no string
    };
    const Case cases[] = {
        {"terminated",
         "\x03\x00\x00\x00"
         "ab\x00"s,
         "ab"},
        {"just a terminator",
         "\x01\x00\x00\x00"
         "\x00"s,
         ""},
        {"no terminator",
         "\x02\x00\x00\x00"
         "ab"s,
         nullptr},
        {"zero length", "\x00\x00\x00\x00"s, nullptr},
        {"negative length",
         "\xFF\xFF\xFF\xFF"
         "ab\x00"s,
         nullptr},
        {"data ends early",
         "\x10\x00\x00\x00"
         "ab\x00"s,
         nullptr},
        {"length past everything",
         "\xFF\xFF\xFF\x7F"
         "ab\x00"s,
         nullptr},
        {"no length", "\x03"s, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const uint32_t before = TGGetAllocationStats().bytesInUse;
        {
            Input in(c.bytes);
            char* text = in->ReadNewString();
            if (c.text == nullptr) {
                EXPECT_EQ(text, nullptr);
            } else {
                ASSERT_NE(text, nullptr);
                EXPECT_STREQ(text, c.text);
            }
            TGFree(text);
        }
        EXPECT_EQ(TGGetAllocationStats().bytesInUse, before);
    }
}

TEST(TGStream, ReadNewStringGrowsWithTheDataOnly) {
    // A long string that crosses several growth steps comes back whole.
    std::string text(20000, 'q');
    text[12345] = 'r';
    // The length counts the terminator, which is why it is one more than the 20000 characters.
    std::string bytes = "\x21\x4E\x00\x00"s + text + '\0';  // 0x4E21 = 20001
    Input in(bytes);
    char* read = in->ReadNewString();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read), text);
    TGFree(read);

    // A hostile length over a few bytes of data never allocates anything near it.
    const uint32_t peakBefore = TGGetAllocationStats().peakBytesInUse;
    const uint32_t inUseBefore = TGGetAllocationStats().bytesInUse;
    Input hostile("\x00\x00\x00\x40"s + std::string(10, 'x'));  // 1 GB claimed
    EXPECT_EQ(hostile->ReadNewString(), nullptr);
    // Peak use may rise by at most 1 MiB over what was in use, so the buffer must grow with the
    // data read instead of being allocated at the claimed length.
    EXPECT_LE(TGGetAllocationStats().peakBytesInUse, std::max(peakBefore, inUseBefore + (1u << 20)));
}

TEST(TGStream, ReadNumberParsesLikeTheCLibrary) {
    struct Case {
        const char* label;
        std::string bytes;
        int32_t count;
        int32_t value;
        std::string rest;  // what the next read finds
    };
    const std::string leadingZeros = std::string(299, '0') + "7";
    // ReadNumber consumes count bytes, or fewer at the end, and parses them with C library rules:
    // leading blanks, an optional sign, and clamping to the int32_t range. "  -42xyz" with count 8
    // consumes all 8 bytes and yields -42. A count of 0 or less consumes nothing. 299 zeros and a
    // 7 need more than one internal piece and yield 7, leaving "8".
    const Case cases[] = {
        {"plain", "123", 3, 123, ""},
        {"count cuts the number", "12345", 3, 123, "45"},
        {"blanks and a sign", "  -42xyz", 8, -42, ""},
        {"plus sign", "\t+17!", 4, 17, "!"},
        {"no digits", "abc", 3, 0, ""},
        {"zero byte ends the text",
         "12\x00"
         "9"s,
         4, 12, ""},
        {"too large clamps", "99999999999", 11, std::numeric_limits<int32_t>::max(), ""},
        {"too small clamps", "-99999999999", 12, std::numeric_limits<int32_t>::min(), ""},
        {"fewer characters than asked", "56", 10, 56, ""},
        {"count 0", "12", 0, 0, "12"},
        {"negative count", "12", -4, 0, "12"},
        {"nothing to read", "", 5, 0, ""},
        {"longer than one piece", leadingZeros + "8", 300, 7, "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Input in(c.bytes);
        EXPECT_EQ(in->ReadNumber(c.count), c.value);
        std::string rest(64, '\0');
        // Reads whatever the number left behind. A negative Read result is treated as 0 before
        // resizing.
        rest.resize(static_cast<size_t>(std::max(in->Read(rest.data(), 64), 0)));
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(TGStream, ReadLineStopsAtTheDelimiterAndDropsCarriageReturns) {
    struct Case {
        const char* label;
        std::string bytes;
        int32_t capacity;
        char delimiter;
        int32_t result;
        std::string text;
        int32_t state;
    };
    // The result counts the bytes consumed, including a dropped '\r' or the zero byte, so "ab\r\n"
    // gives 4 for the text "ab\n". A full buffer only overflows when more data follows it. Empty
    // input sets STATE_END_OF_DATA.
    const Case cases[] = {
        {"carriage return removed", "ab\r\ncd", 16, '\n', 4, "ab\n", TGStream::STATE_OK},
        {"last line without delimiter", "cd", 16, '\n', 2, "cd", TGStream::STATE_OK},
        {"other delimiter", "key=value", 16, '=', 4, "key=", TGStream::STATE_OK},
        {"zero byte ends the line", "ab\0cd"s, 16, '\n', 3, "ab", TGStream::STATE_OK},
        {"full buffer before the end", "abcdef", 3, '\n', 2, "ab", TGStream::STATE_OVERFLOW},
        {"full buffer exactly at the end", "ab", 3, '\n', 2, "ab", TGStream::STATE_OK},
        {"capacity 1", "ab", 1, '\n', 0, "", TGStream::STATE_OK},
        {"nothing to read", "", 8, '\n', 0, "", TGStream::STATE_END_OF_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Input in(c.bytes);
        std::vector<char> buffer(static_cast<size_t>(c.capacity), '#');
        EXPECT_EQ(in->ReadLine(buffer.data(), c.capacity, c.delimiter), c.result);
        EXPECT_STREQ(buffer.data(), c.text.c_str());
        EXPECT_EQ(in->GetError(), c.state);
    }
    Input in("ab"s);
    char untouched = '#';
    // Capacity 0 reads nothing and writes nothing, not even a terminator.
    EXPECT_EQ(in->ReadLine(&untouched, 0, '\n'), 0);
    EXPECT_EQ(untouched, '#');
}

TEST(TGStream, ReadWideLineReadsStrictlyAndRestoresTheFlag) {
    struct Case {
        const char* label;
        std::string bytes;
        int32_t capacity;
        std::u16string text;
        std::string rest;
    };
    // The delimiter is kept, and a zero unit ends the line and is counted. An odd byte left at the
    // end is consumed and dropped. capacity - 1 units fit, so capacity 1 reads nothing.
    const Case cases[] = {
        {"up to the delimiter", "h\0i\0\n\0r\0"s, 16, u"hi\n", "r\0"s},
        {"zero character ends it", "h\0\0\0i\0"s, 16, std::u16string(u"h\0", 2), "i\0"s},
        {"capacity - 1 characters", "a\0b\0c\0"s, 3, u"ab", "c\0"s},
        {"data ends inside a character", "h\0i"s, 16, u"h", ""},
        {"capacity 1", "h\0"s, 1, u"", "h\0"s},
    };
    for (const bool strictBefore : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.label << (strictBefore ? ", strict" : ""));
            Input in(c.bytes);
            in->SetStrict(strictBefore);
            std::vector<char16_t> buffer(static_cast<size_t>(c.capacity), u'#');
            EXPECT_EQ(in->ReadWideLine(buffer.data(), c.capacity, u'\n'), static_cast<int32_t>(c.text.size()));
            EXPECT_EQ(std::u16string(buffer.data(), c.text.size()), c.text);
            EXPECT_EQ(buffer[c.text.size()], u'\0');
            // Whether strict was on or off before, the results are the same and no exception
            // escapes. IsStrict afterwards equals the earlier setting.
            EXPECT_EQ(in->IsStrict(), strictBefore);
            std::string rest(16, '\0');
            rest.resize(static_cast<size_t>(std::max(in->Read(rest.data(), 16), 0)));
            EXPECT_EQ(rest, c.rest);
        }
    }
}

// With no inner stream, the base defaults apply: reads give 0, Tell gives -1, Seek fails, and Sync
// and Flush succeed with nothing to do.
TEST(TGStream, BaseOperationsWithoutAnInnerStream) {
    MinimalStream stream;
    char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_TRUE(stream.Sync());
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_TRUE(stream.IsAtEnd());
    EXPECT_EQ(stream.Tell(), -1);
    EXPECT_FALSE(stream.Seek(0, TGStream::ORIGIN_BEGIN));
    EXPECT_TRUE(stream.Flush());
    EXPECT_EQ(stream.GetError(), TGStream::STATE_OK);
    EXPECT_FALSE(stream.IsStrict());
    EXPECT_STREQ(stream.GetName(), "");
}

TEST(TGStream, BaseOperationsPassToTheInnerStream) {
    Input inner("0123456789"s);
    inner->SetName("inner.bin");
    // The inherited constructor takes the inner stream that every base operation below forwards
    // to.
    MinimalStream outer(&*inner);
    char bytes[4] = {};
    EXPECT_EQ(outer.Read(bytes, 3), 3);
    EXPECT_STREQ(bytes, "012");
    EXPECT_EQ(outer.GetSize(), 7);  // the inner buffer's bytes left
    EXPECT_EQ(outer.Tell(), 3);
    // Seeking through the outer stream moves the inner buffer's position, so the next ReadChar
    // reads '8'.
    EXPECT_TRUE(outer.Seek(8, TGStream::ORIGIN_BEGIN));
    EXPECT_EQ(outer.ReadChar(), '8');
    EXPECT_FALSE(outer.IsAtEnd());
    EXPECT_FALSE(outer.Flush());  // a buffer without an inner stream of its own has nothing to flush

    EXPECT_TRUE(outer.Sync());
    // The name also comes from the inner stream, since the outer stream never set its own.
    EXPECT_STREQ(outer.GetName(), "inner.bin");
    outer.Close();
    EXPECT_STREQ(outer.GetName(), "");
    EXPECT_STREQ(inner->GetName(), "");
    EXPECT_EQ(inner->Read(bytes, 1), 0);  // the inner stream was closed too
}

TEST(TGStream, NamesAreCutToTheirCapacity) {
    MinimalStream stream;
    const std::string longName(400, 'n');
    stream.SetName(longName.c_str());
    // NAME_CAPACITY includes the terminator, so a 400-character name keeps NAME_CAPACITY - 1
    // characters. A null name gives "".
    EXPECT_EQ(std::strlen(stream.GetName()), static_cast<size_t>(TGStream::NAME_CAPACITY - 1));
    stream.SetName(nullptr);
    EXPECT_STREQ(stream.GetName(), "");
}

TEST(TGStream, ClearErrorReturnsToGood) {
    Input in(""s);
    in->ReadInt();
    EXPECT_EQ(in->GetError(), TGStream::STATE_END_OF_DATA);
    in->ClearError();
    EXPECT_EQ(in->GetError(), TGStream::STATE_OK);
}

}  // namespace

}  // namespace tg_stream_test
