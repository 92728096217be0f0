#pragma once
// TGString: the framework's string of 16-bit characters, with a cached 8-bit copy.

#include <cstdint>

class TGStream;

// The buffer is zero-terminated and exactly length + 1 characters long (TGMalloc/TGRealloc, no
// spare capacity). An empty string points at one shared static empty buffer that is never freed
// or written; a string made from a null argument has a null buffer. Every operation treats a null
// buffer as the empty string. Every change drops the cached narrow copy.
class TGString {
public:
    // The empty string (shared empty buffer).
    TGString();
    // Each byte widened as an unsigned value 0 to 255; null gives a null buffer of length 0.
    TGString(const char* text);  // NOLINT: implicit, like a string literal
    // A copy of a zero-terminated wide text; null gives a null buffer of length 0.
    explicit TGString(const char16_t* text);
    TGString(const TGString& other);
    // Takes the other string's buffer and leaves it empty.
    TGString(TGString&& other) noexcept;
    ~TGString();

    // Assignments copy. Assigning the string's own buffer (or a part of it) is safe; null leaves
    // a null buffer of length 0. When memory runs out the string is left empty.
    TGString& operator=(const char* text);
    TGString& operator=(const char16_t* text);
    TGString& operator=(const TGString& other);
    TGString& operator=(TGString&& other) noexcept;

    // Frees the buffer (never the shared empty one) and the narrow copy; the string is empty.
    // Clearing twice frees nothing the second time.
    void Clear();

    // Appends the characters at the end (the string may be appended to itself). False when memory
    // runs out or the length would pass 2^31 - 2; then the string is left empty.
    bool AppendString(const TGString& other);
    bool AppendNarrow(const char* text);
    bool AppendWide(const char16_t* text);

    // Inserts a character before index (index == length appends). False, string unchanged, for an
    // index below 0 or past the length, or when memory runs out.
    bool InsertAt(std::int32_t index, char16_t c);
    // As InsertAt with a byte sign-extended to 16 bits (0xE9 becomes 0xFFE9).
    bool InsertNarrowAt(std::int32_t index, char c);
    // Drops the last n characters; n at or above the length empties the string; a negative n
    // does nothing.
    void TruncateBy(std::int32_t n);

    std::int32_t GetLength() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    // The zero-terminated characters; null for a string made from a null argument.
    const char16_t* GetBuffer() const { return chars_; }
    // The character at index; 0 when the index is negative or not below the length.
    char16_t GetAt(std::int32_t index) const;

    // 'A' to 'Z' become 'a' to 'z' in place; nothing else changes.
    void ToLower();
    // Negative, 0 or positive, comparing the 16-bit values in order (a string that is a prefix of
    // the other is less). Ignoring case folds only 'A' to 'Z'. A null buffer compares as empty.
    int Compare(const TGString& other, bool caseSensitive) const;
    // Equality ignores the case of 'A' to 'Z'.
    bool operator==(const TGString& other) const { return Compare(other, false) == 0; }

    // The cached 8-bit copy, built on first use: characters above 255 become the byte 1, the
    // others their low byte. An empty string gives "". Valid until the string changes; null only
    // when memory runs out.
    const char* GetNarrow() const;

    // The first n characters; n at or above the length copies the whole string; n <= 0 is empty.
    TGString Prefix(std::int32_t n) const;
    // The last n characters, with the same limits as Prefix.
    TGString Suffix(std::int32_t n) const;
    // count characters from start, clipped at the end of the string; a start outside the string
    // or a count <= 0 gives the empty string.
    TGString Substring(std::int32_t start, std::int32_t count) const;

    // Writes the length as a 32-bit integer, then each character as a 16-bit value. True when
    // every byte was written.
    bool SaveToStream(TGStream& stream) const;
    // Reads what SaveToStream wrote, with the stream in strict mode for the read (its previous
    // setting is restored on every path). A negative length, data that end before the announced
    // characters, or memory running out give false and leave the string empty. Memory grows only
    // as characters actually arrive, so a hostile length cannot allocate beyond the data.
    bool LoadFromStream(TGStream& stream);

private:
    bool IsShared() const;
    void DropNarrow() const;
    void Release();
    bool AssignCharacters(const char16_t* text, std::int32_t count);
    bool AppendCharacters(const char16_t* text, std::int32_t count);
    bool ReadCharacters(TGStream& stream, std::int32_t length);

    char16_t* chars_;
    mutable char* narrow_ = nullptr;
    std::int32_t length_ = 0;
};
