/*
 * Implements the base stream. Typed values are read and written as raw byte copies through the
 * virtual Read and Write, and the text forms build on them with length prefixes, terminators or
 * line rules. A derived stream supplies Write and usually Read; otherwise Read, size, position,
 * seek, flush, sync and close pass to the inner stream when one was given. The state changes only
 * through SetError and ClearError, so an error stays until cleared. Typed reads consult the strict
 * flag, which ReadWideLine turns on for its own duration through a scope object that restores the
 * earlier setting.
 */
#include "framework/files/TGStream.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

#include "framework/memory/TGMemory.h"

// Typed values travel as plain copies of their bytes, which is the little-endian layout of the
// files and packets only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "stream values are stored little-endian");

namespace {

// Size of the stack piece ReadNumber reads at a time; a count of 600 is taken as pieces of 256,
// 256 and 88.
constexpr int32_t kNumberChunk = 256;
// First block size for ReadNewString; a length of 10000 is read into 4096 bytes, then grown to
// 8192 and then to 10000.
constexpr size_t kFirstStringBlock = 4096;

// The six characters the C library treats as white space in its default locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Restores a stream's strict flag when a scope ends, whatever way it ends.
class StrictStreamScope {
public:
    // Saves the current flag before setting the new one, so nested scopes unwind to the value each
    // one found.
    StrictStreamScope(TGStream& stream, bool strict) : stream_(stream), previous_(stream.IsStrict()) {
        stream_.SetStrict(strict);
    }
    ~StrictStreamScope() { stream_.SetStrict(previous_); }
    StrictStreamScope(const StrictStreamScope&) = delete;
    StrictStreamScope& operator=(const StrictStreamScope&) = delete;

private:
    TGStream& stream_;
    bool previous_;
};

// Reads a decimal number the way the C library's text-to-integer conversion does (leading white
// space, one sign, digits up to the first other character or a zero byte), fed in pieces.
class DecimalParser {
public:
    // Stops taking characters once the number has ended, so anything in later pieces is ignored; a
    // piece boundary inside the number changes nothing because all progress lives in the fields.
    void Feed(const char* text, int32_t count) {
        for (int32_t i = 0; i < count && phase_ != Phase::Done; ++i) {
            Take(text[i]);
        }
    }
    // Example: "  -42x" gives -42; "99999999999" grows past the 32-bit range and clamps to
    // INT32_MAX; no digits at all give 0.
    int32_t Value() const {
        const int64_t signedValue = negative_ ? -magnitude_ : magnitude_;
        return static_cast<int32_t>(std::clamp<int64_t>(signedValue, INT32_MIN, INT32_MAX));
    }

private:
    enum class Phase { Blanks, Digits, Done };

    // A sign is accepted only as the first character after the blanks; a second sign, a blank
    // after the sign, any other non-digit or a zero byte ends the number.
    void Take(char c) {
        if (phase_ == Phase::Blanks) {
            if (IsBlank(c)) {
                return;
            }
            phase_ = Phase::Digits;
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                return;
            }
        }
        if (c < '0' || c > '9') {
            phase_ = Phase::Done;
            return;
        }
        // Anything beyond the 32-bit range ends up clamped; stop growing well before 64 bits overflow.
        magnitude_ = std::min<int64_t>(magnitude_ * 10 + (c - '0'), int64_t{1} << 40);
    }

    Phase phase_ = Phase::Blanks;
    bool negative_ = false;
    int64_t magnitude_ = 0;
};

}  // namespace

TGStream::TGStream(TGStream* inner) : inner_(inner) {}

TGStream::~TGStream() = default;

bool TGStream::Sync() {
    if (inner_ == nullptr) {
        return true;
    }
    if (!inner_->Sync()) {
        return false;
    }
    SetName(inner_->GetName());
    return true;
}

void TGStream::Close() {
    if (inner_ != nullptr) {
        inner_->Close();
    }
    // The name is cleared even without an inner stream, after the inner stream has closed.
    name_[0] = '\0';
}

int32_t TGStream::Read(void* buffer, int32_t count) { return inner_ != nullptr ? inner_->Read(buffer, count) : 0; }

int32_t TGStream::ReadLine(char* buffer, int32_t capacity, char delimiter) {
    if (buffer == nullptr || capacity < 1) {
        return 0;
    }
    if (capacity == 1) {
        buffer[0] = '\0';
        return 0;
    }
    int32_t count = 0;
    // Each byte is read on its own so the stream never advances past the delimiter; the bound
    // leaves room for the terminator.
    while (count < capacity - 1) {
        char byte = 0;
        if (Read(&byte, 1) != 1) {
            break;
        }
        buffer[count++] = byte;
        if (byte == delimiter || byte == '\0' || IsAtEnd()) {
            break;
        }
    }
    // Full is judged on the bytes read before carriage returns are dropped: with capacity 4 and
    // data "ab\r\n", the loop stops after "ab\r", stores "ab", returns 3 and sets STATE_OVERFLOW
    // because the line feed is still unread.
    const bool full = count == capacity - 1;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (buffer[i] != '\r') {
            buffer[kept++] = buffer[i];
        }
    }
    buffer[kept] = '\0';
    if (full && !IsAtEnd()) {
        SetError(STATE_OVERFLOW);
    }
    return count;
}

int32_t TGStream::WriteText(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    int32_t written = 0;
    const char* run = text;
    char previous = '\0';
    const char* p = text;
    for (; *p != '\0'; ++p) {
        // A line feed already preceded by a carriage return passes as is. For "a\nb" the writes
        // are "a", "\r" and "\nb", four bytes; the run restarts at the line feed so it goes out
        // with the text after it.
        if (*p == '\n' && previous != '\r') {
            written += Write(run, static_cast<int32_t>(p - run));
            written += Write("\r", 1);
            run = p;
        }
        previous = *p;
    }
    written += Write(run, static_cast<int32_t>(p - run));
    return written;
}

int32_t TGStream::ReadString(char* buffer, int32_t capacity) {
    // The length is always taken, so that the stream stays in step with the fields after it.
    const int32_t length = ReadInt();
    if (buffer == nullptr || capacity < 1) {
        SetError(STATE_OVERFLOW);
        return 0;
    }
    buffer[0] = '\0';
    // Checked before any character is read, so a refused text leaves its characters in the stream;
    // with capacity 8, a length of 8 or more is refused.
    if (length > capacity - 1) {
        SetError(STATE_OVERFLOW);
        return 0;
    }
    if (length < 1) {
        return 0;
    }
    // A short read stores what arrived; the clamp keeps the terminator inside the buffer whatever
    // count Read reports.
    const int32_t read = std::clamp(Read(buffer, length), 0, length);
    buffer[read] = '\0';
    return read;
}

int32_t TGStream::WriteString(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // A longer text cannot be described by the 4-byte length, so nothing at all is written.
    if (length > static_cast<size_t>(INT32_MAX)) {
        SetError(STATE_OVERFLOW);
        return 0;
    }
    int32_t written = WriteInt(static_cast<int32_t>(length));
    if (length > 0) {
        written += Write(text, static_cast<int32_t>(length));
    }
    return written;
}

int32_t TGStream::WriteNumber(int32_t value, int32_t width, bool zeroPad) {
    char digits[16];
    // Sixteen bytes hold the longest value, "-2147483648", with its terminator.
    const int length = std::snprintf(digits, sizeof digits, "%d", value);
    int32_t written = 0;
    // Padding goes before the sign too: -5 with width 4 and zeroPad gives "00-5". Width 100 for
    // the value 7 writes 99 pad bytes as pieces of 64 and 35, then "7".
    if (width > length) {
        char pad[64];
        std::memset(pad, zeroPad ? '0' : ' ', sizeof pad);
        for (int32_t left = width - length; left > 0;) {
            const int32_t piece = std::min<int32_t>(left, sizeof pad);
            written += Write(pad, piece);
            left -= piece;
        }
    }
    return written + Write(digits, length);
}

int32_t TGStream::ReadNumber(int32_t count) {
    if (count < 1) {
        return 0;
    }
    // The characters are taken in pieces, so that no count, however large, needs a buffer of its size.
    DecimalParser parser;
    char piece[kNumberChunk];
    for (int32_t left = count; left > 0;) {
        const int32_t want = std::min(left, kNumberChunk);
        const int32_t got = Read(piece, want);
        // A failed or short piece ends the input; the parser keeps what it had, so a number cut
        // off by the end of the data still counts.
        if (got <= 0) {
            break;
        }
        parser.Feed(piece, std::min(got, want));
        if (got < want) {
            break;
        }
        left -= got;
    }
    return parser.Value();
}

char* TGStream::ReadNewString() {
    const int32_t length = ReadInt();
    if (length < 1) {
        return nullptr;
    }
    const auto total = static_cast<size_t>(length);
    // The block grows only as the bytes arrive: a stored length larger than the data costs at most
    // twice what the stream really holds.
    size_t capacity = std::min(total, kFirstStringBlock);
    auto* block = static_cast<char*>(TGMalloc(capacity));
    size_t have = 0;
    while (block != nullptr) {
        // Each pass asks for exactly the bytes that fill the current block; any shortfall frees
        // the block and returns null without touching the state.
        const auto want = static_cast<int32_t>(capacity - have);
        const int32_t got = Read(block + have, want);
        if (got != want) {
            TGFree(block);
            return nullptr;
        }
        have = capacity;
        if (have == total) {
            // The stored length counts the terminator, so its last byte must be zero; a length of
            // 1 holds only the empty text.
            if (block[total - 1] != '\0') {
                TGFree(block);
                return nullptr;
            }
            return block;
        }
        capacity = std::min(total, capacity * 2);
        auto* grown = static_cast<char*>(TGRealloc(block, capacity));
        // A failed growth frees the old block and leaves the loop with a null block, which ends at
        // STATE_OUT_OF_MEMORY, as does a failed first TGMalloc.
        if (grown == nullptr) {
            TGFree(block);
            block = nullptr;
        } else {
            block = grown;
        }
    }
    SetError(STATE_OUT_OF_MEMORY);
    return nullptr;
}

int32_t TGStream::WriteCString(const char* text) {
    if (text == nullptr) {
        return WriteInt(0);
    }
    // The count includes the terminator, as ReadNewString expects; "ab" is written as the int 3,
    // then 'a', 'b' and a zero byte.
    const size_t size = std::strlen(text) + 1;
    if (size > static_cast<size_t>(INT32_MAX)) {
        SetError(STATE_OVERFLOW);
        return 0;
    }
    const int32_t written = WriteInt(static_cast<int32_t>(size));
    return written + Write(text, static_cast<int32_t>(size));
}

int32_t TGStream::ReadWideLine(char16_t* buffer, int32_t capacity, char16_t delimiter) {
    if (buffer == nullptr || capacity < 1) {
        return 0;
    }
    int32_t count = 0;
    {
        // Strict mode turns a short ReadWord into ReadFailed instead of a zero character, so the
        // end of the data is told apart from a stored zero.
        const StrictStreamScope strict(*this, true);
        try {
            while (count < capacity - 1) {
                const auto c = static_cast<char16_t>(ReadWord());
                buffer[count++] = c;
                if (c == delimiter || c == u'\0') {
                    break;
                }
            }
        } catch (const ReadFailed&) {
            // The data ended inside the line: what arrived stands.
        }
    }
    // A failed read throws before its character is stored, so count holds only whole characters.
    buffer[count] = u'\0';
    return count;
}

int32_t TGStream::WriteWideText(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    size_t length = 0;
    while (text[length] != u'\0') {
        ++length;
    }
    // The byte count is twice the length, so the length is kept to half the int range.
    if (length > static_cast<size_t>(INT32_MAX / 2)) {
        SetError(STATE_OVERFLOW);
        return 0;
    }
    return Write(text, static_cast<int32_t>(length * sizeof(char16_t)));
}

template <typename T>
T TGStream::ReadValue() {
    // The zeroed bytes and the size check keep a partial read from showing through; memcpy builds
    // the value without casting the byte buffer.
    unsigned char bytes[sizeof(T)] = {};
    const int32_t got = Read(bytes, static_cast<int32_t>(sizeof(T)));
    if (got != static_cast<int32_t>(sizeof(T))) {
        if (strict_) {
            throw ReadFailed{static_cast<int32_t>(sizeof(T)), got};
        }
        // A short value reads as zero rather than as a mix of old and new bytes.
        return T{};
    }
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <typename T>
int32_t TGStream::WriteValue(T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    return Write(bytes, static_cast<int32_t>(sizeof(T)));
}

uint16_t TGStream::ReadWord() { return ReadValue<uint16_t>(); }
int32_t TGStream::WriteWord(uint16_t value) { return WriteValue(value); }

// Reads the bytes itself rather than through ReadValue, so the strict flag has no effect here.
uint32_t TGStream::ReadLongNoThrow() {
    unsigned char bytes[sizeof(uint32_t)] = {};
    if (Read(bytes, sizeof bytes) != static_cast<int32_t>(sizeof bytes)) {
        return 0;
    }
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
int32_t TGStream::WriteLong(uint32_t value) { return WriteValue(value); }

// Goes through ReadChar, so a short read throws in strict mode and otherwise reads as false.
bool TGStream::ReadBool() { return ReadChar() != '\0'; }
int32_t TGStream::WriteBool(bool value) { return WriteChar(value ? '\1' : '\0'); }

char TGStream::ReadChar() { return ReadValue<char>(); }
int32_t TGStream::WriteChar(char value) { return WriteValue(value); }

int16_t TGStream::ReadShort() { return ReadValue<int16_t>(); }
int32_t TGStream::WriteShort(int16_t value) { return WriteValue(value); }

int32_t TGStream::ReadInt() { return ReadValue<int32_t>(); }
int32_t TGStream::WriteInt(int32_t value) { return WriteValue(value); }

// The bits pass unchanged: 0xFFFFFFFF is written and read back as the int -1.
uint32_t TGStream::ReadUInt() { return static_cast<uint32_t>(ReadInt()); }
int32_t TGStream::WriteUInt(uint32_t value) { return WriteInt(static_cast<int32_t>(value)); }

float TGStream::ReadFloat() { return ReadValue<float>(); }
int32_t TGStream::WriteFloat(float value) { return WriteValue(value); }

double TGStream::ReadDouble() { return ReadValue<double>(); }
int32_t TGStream::WriteDouble(double value) { return WriteValue(value); }

// The same four bytes as ReadInt; both WriteLong overloads produce identical bytes for the same
// bit pattern.
int32_t TGStream::ReadLong() { return ReadValue<int32_t>(); }
int32_t TGStream::WriteLong(int32_t value) { return WriteValue(value); }

int32_t TGStream::GetSize() { return inner_ != nullptr ? inner_->GetSize() : 0; }

bool TGStream::IsAtEnd() { return inner_ != nullptr ? inner_->IsAtEnd() : true; }

int32_t TGStream::Tell() { return inner_ != nullptr ? inner_->Tell() : -1; }

bool TGStream::Seek(int32_t offset, int32_t origin) { return inner_ != nullptr && inner_->Seek(offset, origin); }

bool TGStream::Flush() { return inner_ != nullptr ? inner_->Flush() : true; }

void TGStream::ClearError() { state_ = STATE_OK; }

int32_t TGStream::GetError() { return state_; }

void TGStream::SetName(const char* name) {
    if (name == nullptr) {
        name_[0] = '\0';
        return;
    }
    // memmove allows the source to overlap name_, as in SetName(GetName()); a 300-character name
    // keeps its first 259.
    const size_t length = std::min(std::strlen(name), static_cast<size_t>(NAME_CAPACITY - 1));
    std::memmove(name_, name, length);
    name_[length] = '\0';
}
