/*
 * Formats a colour line in two passes: measure, size the string, then write. For example,
 * "diffuse" with (1, 0.5, 0) gives "diffuse = (1.000,0.500,0.000)", and a null name prints as
 * empty.
 */
#include "engine/core/object/SgViewerStringColor.h"

#include <cstdio>

std::string SgViewerStringColor(const char* name, const SgRGB& color) {
    const char* label = name != nullptr ? name : "";
    const double r = color.r, g = color.g, b = color.b;
    const int length = std::snprintf(nullptr, 0, "%s = (%5.3f,%5.3f,%5.3f)", label, r, g, b);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::snprintf(text.data(), text.size() + 1, "%s = (%5.3f,%5.3f,%5.3f)", label, r, g, b);
    }
    return text;
}
