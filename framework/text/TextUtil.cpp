/*
 * Copies narrow and wide text into TGMalloc blocks, which the caller frees with TGFree, reads
 * lines byte by byte from a TGStream, and makes the trimmed copy of a settings value. ReadLine
 * writes only into the caller's buffer and allocates nothing.
 */
#include "framework/text/TextUtil.h"

#include <cstring>
#include <string>

#include "framework/files/TGStream.h"
#include "framework/memory/TGMemory.h"

char* StringDuplicate(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(TGMalloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

char16_t* WideStringDuplicate(const char16_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    // The size is in bytes and includes the terminator, so a text of 3 characters takes (3 + 1) *
    // 2 = 8 bytes.
    const std::size_t size = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(TGMalloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

std::int32_t ReadLine(TGStream& stream, char* buffer, std::int32_t capacity) {
    if (buffer == nullptr || capacity < 1) {
        return 0;
    }
    // Zeroing first means the stored bytes are always followed by a zero, because at most capacity
    // - 1 of them are stored.
    std::memset(buffer, 0, static_cast<std::size_t>(capacity));
    std::int32_t stored = 0;
    while (stored < capacity - 1 && !stream.IsAtEnd()) {
        char byte = 0;
        // A stream that claims more data but yields none would otherwise never end the line.
        if (stream.Read(&byte, 1) != 1 || byte == '\n' || byte == '\r') {
            break;
        }
        buffer[stored++] = byte;
    }
    return stored;
}

char* TrimCopy(char* text, std::size_t capacity) {
    if (text == nullptr) {
        return nullptr;
    }
    std::size_t end = 0;
    // A lone zero byte is passed over. For the wide "a" (bytes 'a', 0, 0, 0) the scan stops at
    // index 1, so end is 1.
    while (end < capacity && !(text[end] == 0 && (end + 1 == capacity || text[end + 1] == 0))) {
        if (text[end] == '\n') {
            text[end] = ' ';
        }
        ++end;
    }
    std::size_t begin = 0;
    while (begin < end && text[begin] == ' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == ' ') {
        --end;
    }
    const std::size_t length = end - begin;
    // The copy is zero-terminated as narrow text and also as wide text, whether its length is odd
    // or even.
    auto* copy = static_cast<char*>(TGMalloc(length + 3));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, text + begin, length);
    std::memset(copy + length, 0, 3);
    return copy;
}
