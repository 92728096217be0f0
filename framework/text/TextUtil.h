#pragma once
// Small functions on narrow text: copies into allocator blocks, the settings file's line reader
// and its blank-trimming copy.

#include <cstddef>
#include <cstdint>

class TGStream;

// A new TGMalloc block holding a copy of the zero-terminated text (the caller frees it with
// TGFree); null for a null text or when memory runs out.
char* StringDuplicate(const char* text);
char16_t* WideStringDuplicate(const char16_t* text);

// Zeroes the buffer, then stores bytes read one at a time until the stream reports its end or a
// read yields nothing, a line feed (10) or carriage return (13) is read (consumed, not stored), or
// capacity - 1 bytes are stored (the rest of a longer line comes as the next line). A line ended
// by carriage return and line feed therefore yields the line and then an empty line. Returns the
// bytes stored; a capacity below 1 touches nothing.
std::int32_t ReadLine(TGStream& stream, char* buffer, std::int32_t capacity);

// The value text of a settings line: the text runs to its first pair of zero bytes (so a wide
// text, whose high bytes are zero, stays whole) or to the end of its capacity bytes, whichever
// comes first. Every line feed in it becomes a blank, in place; leading and trailing blanks (32)
// are dropped. Returns a new TGMalloc block with the trimmed bytes followed by three zero bytes,
// usable as narrow or wide text; a text of only blanks gives an empty one. Null for a null text
// or when memory runs out.
char* TrimCopy(char* text, std::size_t capacity);
