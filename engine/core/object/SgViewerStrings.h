#pragma once
// Debug description of engine objects: a list of text lines, class headers "--- Name ---" followed by
// "field = value" lines. Each maker returns one line.

#include <cstdint>
#include <string>
#include <vector>

using SgViewerStrings = std::vector<std::string>;

// "--- %s ---"
std::string SgViewerHeaderString(const char* className);
// "%s = true" / "%s = false"
std::string SgViewerStringBool(const char* name, bool value);
// "%s = %u"
std::string SgViewerStringU8(const char* name, std::uint8_t value);
// "%s = %hd"
std::string SgViewerStringI16(const char* name, std::int16_t value);
// "%s = %hu"
std::string SgViewerStringU16(const char* name, std::uint16_t value);
// "%s = %d"
std::string SgViewerStringI32(const char* name, std::int32_t value);
// "%s = %u"
std::string SgViewerStringU32(const char* name, std::uint32_t value);
// "%s = %g"
std::string SgViewerStringFloat(const char* name, float value);
// "%s = %p"
std::string SgViewerStringPointer(const char* name, const void* value);
// "%s = %s", or "%s = NULL" for a null text.
std::string SgViewerStringText(const char* name, const char* value);
// "%s = (%g,%g,%g)"
std::string SgViewerStringVector3(const char* name, float x, float y, float z);
// The same for any record with float members x, y and z.
template <class Vector>
std::string SgViewerStringVector3(const char* name, const Vector& v) {
    return SgViewerStringVector3(name, v.x, v.y, v.z);
}
// "%s = %s" for a name table entry: `names[index]` when index < count, else "UNKNOWN(index)".
// Field values read from files index name tables, so every lookup is checked.
std::string SgViewerStringEnum(const char* name, std::uint32_t index, const char* const* names, std::uint32_t count);
