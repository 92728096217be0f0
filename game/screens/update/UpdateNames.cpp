/*
 * Decides whether a name from an update list may be written below the installation folder, and
 * words the refusal for a name nested too deeply.
 */
#include "game/screens/update/UpdateNames.h"

#include "framework/platform/TGUpdateHandOver.h"

bool IsTooDeepUpdateName(std::string_view name) {
    return UpdateNameDepth(name) > static_cast<std::size_t>(kMaxUpdateDepth);
}

std::string TooDeepUpdateNameReason(std::string_view name) {
    return "\"" + std::string(name) + "\" lies " + std::to_string(UpdateNameDepth(name)) +
           " folders deep; the updater installs at most " + std::to_string(kMaxUpdateDepth);
}

bool IsSafeUpdateName(std::string_view name) {
    // Length and depth are checked before the walk over the elements.
    if (name.empty() || name.size() > kMaxUpdateNameLength || IsTooDeepUpdateName(name)) {
        return false;
    }
    std::size_t start = 0;
    // The <= lets a trailing '/' produce a last, empty element, so "a/b/" is refused like "/a" and
    // "a//b". After the last element, start passes the end and the loop ends.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view element = name.substr(start, end - start);
        if (element.empty() || element == "." || element == "..") {
            return false;
        }
        for (const char c : element) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F || c == '\\' || c == ':') {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}
