/*
 * Accepts a name only when it is one path element: not empty, "." or "..", and free of either
 * slash, control bytes and DEL.
 */
#include "platform/PlainName.h"

#include <algorithm>

namespace platform {

bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace platform
