/*
 * Keeps text as 16-bit characters in a terminated TGMalloc block, together with its length and an
 * 8-bit copy made on demand. There are three states: an empty string points at the shared gEmpty
 * buffer, a null string has chars_ set to nullptr, and any other string owns its block. IsShared
 * and Release depend on that split, which is why gEmpty is never freed or written. A method that
 * changes the characters drops the cached 8-bit copy first. Most failed allocations leave the
 * string empty and return false. The stream form is a 32-bit length followed by one 16-bit word
 * per character.
 */
#include "framework/text/TGString.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "framework/files/TGStream.h"
#include "framework/memory/TGMemory.h"

namespace {

// The one buffer of every empty string; it is never freed and never written.
char16_t gEmpty[1] = {0};

// The length must stay a positive 32-bit number with room for the terminator.
constexpr std::int32_t kMaxLength = std::numeric_limits<std::int32_t>::max() - 1;

// Characters that LoadFromStream takes before it first has to grow its buffer.
constexpr std::int64_t kFirstLoadChunk = 4096;

// The count includes the terminator, so 3 characters take (3 + 1) * 2 = 8 bytes.
std::size_t BytesFor(std::int32_t length) { return (static_cast<std::size_t>(length) + 1) * sizeof(char16_t); }

// Length of a zero-terminated wide text, or -1 when it is too long for a TGString.
std::int32_t WideLength(const char16_t* text) {
    const std::size_t length = std::char_traits<char16_t>::length(text);
    return length > static_cast<std::size_t>(kMaxLength) ? -1 : static_cast<std::int32_t>(length);
}

// Only ASCII A to Z are folded; every other character is returned unchanged.
char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

struct FreeBlock {
    // Blocks come from TGMalloc or TGRealloc, so they are handed back with TGFree.
    void operator()(char16_t* block) const { TGFree(block); }
};

// Sets the stream's strict flag for a scope and restores the previous setting on every exit.
class StrictStringScope {
public:
    explicit StrictStringScope(TGStream& stream) : stream_(stream), previous_(stream.IsStrict()) {
        stream_.SetStrict(true);
    }
    ~StrictStringScope() { stream_.SetStrict(previous_); }
    StrictStringScope(const StrictStringScope&) = delete;
    StrictStringScope& operator=(const StrictStringScope&) = delete;

private:
    TGStream& stream_;
    const bool previous_;
};

}  // namespace

TGString::TGString() : chars_(gEmpty) {}

// A null pointer gives the null string; an empty or over-long text, or a failed allocation, leaves
// the shared empty string.
TGString::TGString(const char* text) : chars_(gEmpty) {
    if (text == nullptr) {
        chars_ = nullptr;
        return;
    }
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > static_cast<std::size_t>(kMaxLength)) {
        return;
    }
    auto* block = static_cast<char16_t*>(TGMalloc(BytesFor(static_cast<std::int32_t>(length))));
    if (block == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        // Each byte is widened through unsigned char, so byte 0xE9 becomes character 0x00E9.
        block[i] = static_cast<unsigned char>(text[i]);
    }
    block[length] = 0;
    chars_ = block;
    length_ = static_cast<std::int32_t>(length);
}

TGString::TGString(const char16_t* text) : chars_(gEmpty) { *this = text; }

TGString::TGString(const TGString& other) : chars_(gEmpty) { *this = other; }

// The source is left as the shared empty string, not null, and its narrow copy now belongs to this
// string.
TGString::TGString(TGString&& other) noexcept : chars_(other.chars_), narrow_(other.narrow_), length_(other.length_) {
    other.chars_ = gEmpty;
    other.narrow_ = nullptr;
    other.length_ = 0;
}

TGString::~TGString() { Release(); }

TGString& TGString::operator=(const char* text) {
    // Built aside first: the text may be this string's own narrow copy.
    *this = TGString(text);
    return *this;
}

TGString& TGString::operator=(const char16_t* text) {
    // Assigning a string its own buffer changes nothing; a pointer to another place inside that
    // buffer is handled by AssignCharacters, which copies first.
    if (text == chars_) {
        return *this;
    }
    if (text == nullptr) {
        Release();
        chars_ = nullptr;
        length_ = 0;
        return *this;
    }
    const std::int32_t length = WideLength(text);
    if (length < 0) {
        Clear();
        return *this;
    }
    AssignCharacters(text, length);
    return *this;
}

TGString& TGString::operator=(const TGString& other) {
    if (this == &other) {
        return *this;
    }
    // A null source makes this string null too, a state AssignCharacters cannot produce.
    if (other.chars_ == nullptr) {
        Release();
        chars_ = nullptr;
        length_ = 0;
        return *this;
    }
    AssignCharacters(other.chars_, other.length_);
    return *this;
}

TGString& TGString::operator=(TGString&& other) noexcept {
    if (this != &other) {
        Release();
        chars_ = other.chars_;
        narrow_ = other.narrow_;
        length_ = other.length_;
        other.chars_ = gEmpty;
        other.narrow_ = nullptr;
        other.length_ = 0;
    }
    return *this;
}

void TGString::Clear() {
    Release();
    chars_ = gEmpty;
    length_ = 0;
}

bool TGString::AppendString(const TGString& other) {
    // Appending a null string succeeds and changes nothing.
    return other.chars_ == nullptr || AppendCharacters(other.chars_, other.length_);
}

bool TGString::AppendNarrow(const char* text) {
    if (text == nullptr || *text == 0) {
        return true;
    }
    const TGString wide(text);
    // A non-empty text that came out empty was too long or could not be allocated; this string is
    // cleared as well.
    if (wide.length_ == 0) {
        Clear();
        return false;
    }
    return AppendString(wide);
}

bool TGString::AppendWide(const char16_t* text) {
    if (text == nullptr) {
        return true;
    }
    const std::int32_t length = WideLength(text);
    if (length < 0) {
        Clear();
        return false;
    }
    return AppendCharacters(text, length);
}

bool TGString::InsertAt(std::int32_t index, char16_t c) {
    // The length check keeps room for one more character within kMaxLength.
    if (index < 0 || index > length_ || length_ >= kMaxLength) {
        return false;
    }
    const std::int32_t newLength = length_ + 1;
    void* block =
        (chars_ == nullptr || IsShared()) ? TGMalloc(BytesFor(newLength)) : TGRealloc(chars_, BytesFor(newLength));
    if (block == nullptr) {
        return false;
    }
    DropNarrow();
    chars_ = static_cast<char16_t*>(block);
    std::memmove(chars_ + index + 1, chars_ + index, static_cast<std::size_t>(length_ - index) * sizeof(char16_t));
    chars_[index] = c;
    chars_[newLength] = 0;
    length_ = newLength;
    return true;
}

bool TGString::InsertNarrowAt(std::int32_t index, char c) {
    // The byte is sign-extended: 0xE9 is read as -23 and becomes character 0xFFE9.
    return InsertAt(index, static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
}

void TGString::TruncateBy(std::int32_t n) {
    if (n <= 0 || chars_ == nullptr) {
        return;
    }
    // Cutting the whole length or more returns the string to the shared empty buffer.
    if (n >= length_) {
        Clear();
        return;
    }
    DropNarrow();
    const std::int32_t newLength = length_ - n;
    // Shrinking cannot really fail; should it, the larger block stays and is still valid.
    if (void* block = TGRealloc(chars_, BytesFor(newLength)); block != nullptr) {
        chars_ = static_cast<char16_t*>(block);
    }
    chars_[newLength] = 0;
    length_ = newLength;
}

char16_t TGString::GetAt(std::int32_t index) const {
    // Out-of-range indexes, and every index of a null or empty string, give 0.
    return (index < 0 || index >= length_) ? char16_t{0} : chars_[index];
}

void TGString::ToLower() {
    if (length_ == 0) {
        return;
    }
    DropNarrow();
    for (std::int32_t i = 0; i < length_; ++i) {
        chars_[i] = FoldCase(chars_[i]);
    }
}

int TGString::Compare(const TGString& other, bool caseSensitive) const {
    const std::int32_t common = std::min(length_, other.length_);
    for (std::int32_t i = 0; i < common; ++i) {
        const char16_t a = caseSensitive ? chars_[i] : FoldCase(chars_[i]);
        const char16_t b = caseSensitive ? other.chars_[i] : FoldCase(other.chars_[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    // When one string is a prefix of the other the shorter one sorts first, so "ab" comes before
    // "abc".
    return length_ < other.length_ ? -1 : (length_ > other.length_ ? 1 : 0);
}

const char* TGString::GetNarrow() const {
    if (narrow_ != nullptr) {
        return narrow_;
    }
    // The copy is built once and reused until a change drops it; if allocation fails the result is
    // nullptr and the next call tries again.
    narrow_ = new (std::nothrow) char[static_cast<std::size_t>(length_) + 1];
    if (narrow_ == nullptr) {
        return nullptr;
    }
    for (std::int32_t i = 0; i < length_; ++i) {
        // Characters the 8-bit copy cannot hold become a byte that no text uses on its own.
        narrow_[i] = chars_[i] > 255 ? char{1} : static_cast<char>(chars_[i]);
    }
    narrow_[length_] = 0;
    return narrow_;
}

TGString TGString::Prefix(std::int32_t n) const { return Substring(0, n); }

TGString TGString::Suffix(std::int32_t n) const {
    if (n <= 0) {
        return TGString();
    }
    const std::int32_t count = std::min(n, length_);
    // For a 5-character string, Suffix(3) is Substring(2, 3); an n larger than the length gives
    // the whole string.
    return Substring(length_ - count, count);
}

TGString TGString::Substring(std::int32_t start, std::int32_t count) const {
    TGString result;
    // A start at or past the end gives the empty string; count is clipped to the characters that
    // remain after start.
    if (start < 0 || start >= length_ || count <= 0) {
        return result;
    }
    result.AssignCharacters(chars_ + start, std::min(count, length_ - start));
    return result;
}

bool TGString::SaveToStream(TGStream& stream) const {
    std::int64_t written = stream.WriteInt(length_);
    for (std::int32_t i = 0; i < length_; ++i) {
        written += stream.WriteWord(chars_[i]);
    }
    // The bytes the stream reports are summed: "abc" must give 4 + 3 * 2 = 10, so any short write
    // makes the result false.
    return written == 4 + 2 * static_cast<std::int64_t>(length_);
}

bool TGString::LoadFromStream(TGStream& stream) {
    // The stream's previous strict setting is restored on every return, including the return after
    // a caught ReadFailed.
    const StrictStringScope strict(stream);
    // Clearing first means any failure below leaves the empty string.
    Clear();
    try {
        const std::int32_t length = stream.ReadInt();
        // A negative or too-large length field is rejected before any memory is taken.
        if (length < 0 || length > kMaxLength) {
            return false;
        }
        return length == 0 || ReadCharacters(stream, length);
    } catch (const TGStream::ReadFailed&) {
        return false;
    }
}

bool TGString::IsShared() const { return chars_ == gEmpty; }

void TGString::DropNarrow() const {
    delete[] narrow_;
    narrow_ = nullptr;
}

void TGString::Release() {
    DropNarrow();
    // Release does not reset chars_ or length_; callers that go on using the object set both right
    // after it.
    if (chars_ != nullptr && !IsShared()) {
        TGFree(chars_);
    }
}

// Replaces the contents with count characters of text, which may lie inside this string's own
// buffer: the new buffer is filled before the old one is freed.
bool TGString::AssignCharacters(const char16_t* text, std::int32_t count) {
    // A count of 0 keeps the shared buffer instead of allocating one.
    char16_t* fresh = gEmpty;
    if (count > 0) {
        fresh = static_cast<char16_t*>(TGMalloc(BytesFor(count)));
        if (fresh == nullptr) {
            Clear();
            return false;
        }
        std::memcpy(fresh, text, static_cast<std::size_t>(count) * sizeof(char16_t));
        fresh[count] = 0;
    }
    Release();
    chars_ = fresh;
    length_ = count;
    return true;
}

bool TGString::AppendCharacters(const char16_t* text, std::int32_t count) {
    if (count == 0) {
        return true;
    }
    DropNarrow();
    // Comparing with kMaxLength - length_ avoids computing a sum that could overflow, since
    // length_ stays at most kMaxLength.
    if (count > kMaxLength - length_) {
        Clear();
        return false;
    }
    // The text may be (a part of) this string itself, which growing the buffer moves.
    const bool owned = chars_ != nullptr && !IsShared();
    std::ptrdiff_t offset = -1;
    // std::less gives a total order even for pointers into different blocks, which the built-in <
    // does not. The offset is taken before TGRealloc, which may move the block.
    if (owned && !std::less<const char16_t*>()(text, chars_) && std::less<const char16_t*>()(text, chars_ + length_)) {
        offset = text - chars_;
    }
    const std::int32_t newLength = length_ + count;
    // A null or shared string has no block to grow, so a new one is allocated; its length_ of 0
    // puts the appended text at the start.
    void* block = owned ? TGRealloc(chars_, BytesFor(newLength)) : TGMalloc(BytesFor(newLength));
    if (block == nullptr) {
        Clear();
        return false;
    }
    chars_ = static_cast<char16_t*>(block);
    if (offset >= 0) {
        text = chars_ + offset;
    }
    std::memcpy(chars_ + length_, text, static_cast<std::size_t>(count) * sizeof(char16_t));
    chars_[newLength] = 0;
    length_ = newLength;
    return true;
}

// Reads length characters into a new buffer. The buffer grows (doubling) only as characters
// arrive, so a length field that promises more than the data hold costs at most twice the memory
// of the data before the short read ends the load. The final buffer is exactly length + 1.
bool TGString::ReadCharacters(TGStream& stream, std::int32_t length) {
    std::unique_ptr<char16_t, FreeBlock> block;
    std::int32_t capacity = 0;
    for (std::int32_t i = 0; i < length; ++i) {
        if (i == capacity) {
            // Capacity starts at 4096 and doubles, capped at length: for a length of 10000 it goes
            // 4096, 8192, 10000.
            capacity = static_cast<std::int32_t>(
                std::min<std::int64_t>(length, std::max<std::int64_t>(kFirstLoadChunk, std::int64_t{capacity} * 2)));
            void* grown = TGRealloc(block.get(), BytesFor(capacity));
            if (grown == nullptr) {
                return false;
            }
            (void)block.release();
            block.reset(static_cast<char16_t*>(grown));
        }
        block.get()[i] = static_cast<char16_t>(stream.ReadWord());
    }
    // BytesFor(capacity) leaves one slot past the last character, and the final capacity equals
    // length, so the terminator fits. LoadFromStream handles a length of 0, so block is never null
    // here.
    block.get()[length] = 0;
    chars_ = block.release();
    length_ = length;
    return true;
}
