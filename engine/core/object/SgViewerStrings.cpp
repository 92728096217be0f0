/*
 * Makers of single viewer lines. Each passes its field name through OrEmpty and hands a fixed
 * pattern with the value to Format. The classes push the results into their SgViewerStrings list.
 */
#include "engine/core/object/SgViewerStrings.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The format attribute lets the compiler check each call's arguments against its pattern.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring vsnprintf consumes args, so a copy is kept for the writing pass.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // A zero or negative length (empty output or an encoding error) yields an empty string. The
    // write gets size + 1 so its terminator lands in the string's own null slot.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

std::string SgViewerHeaderString(const char* className) { return Format("--- %s ---", OrEmpty(className)); }

std::string SgViewerStringBool(const char* name, bool value) {
    return Format("%s = %s", OrEmpty(name), value ? "true" : "false");
}

std::string SgViewerStringU8(const char* name, std::uint8_t value) {
    // The explicit cast makes the promoted argument match %u.
    return Format("%s = %u", OrEmpty(name), static_cast<unsigned>(value));
}

std::string SgViewerStringI16(const char* name, std::int16_t value) { return Format("%s = %hd", OrEmpty(name), value); }

std::string SgViewerStringU16(const char* name, std::uint16_t value) {
    return Format("%s = %hu", OrEmpty(name), value);
}

std::string SgViewerStringI32(const char* name, std::int32_t value) {
    return Format("%s = %d", OrEmpty(name), static_cast<int>(value));
}

std::string SgViewerStringU32(const char* name, std::uint32_t value) {
    return Format("%s = %u", OrEmpty(name), static_cast<unsigned>(value));
}

std::string SgViewerStringFloat(const char* name, float value) {
    return Format("%s = %g", OrEmpty(name), static_cast<double>(value));
}

std::string SgViewerStringPointer(const char* name, const void* value) {
    return Format("%s = %p", OrEmpty(name), value);
}

std::string SgViewerStringText(const char* name, const char* value) {
    return value != nullptr ? Format("%s = %s", OrEmpty(name), value) : Format("%s = NULL", OrEmpty(name));
}

std::string SgViewerStringVector3(const char* name, float x, float y, float z) {
    return Format("%s = (%g,%g,%g)", OrEmpty(name), static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z));
}

std::string SgViewerStringEnum(const char* name, std::uint32_t index, const char* const* names, std::uint32_t count) {
    // Each test guards one read: a missing table, an index at or past count, or an empty slot. For
    // example, index 12 with 11 names prints UNKNOWN(12).
    if (names != nullptr && index < count && names[index] != nullptr) {
        return Format("%s = %s", OrEmpty(name), names[index]);
    }
    return Format("%s = UNKNOWN(%u)", OrEmpty(name), static_cast<unsigned>(index));
}
