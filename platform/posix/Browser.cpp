/*
 * IsWebAddress accepts only an http or https address with a host part and no spaces or control
 * bytes. OpenWebAddress checks it, then walks the absolute folders of the given search path, or of
 * PATH, for an executable xdg-open and starts the first one found with the address as its only
 * argument.
 */
#include "platform/Browser.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/AsciiCase.h"
#include "platform/Process.h"

namespace platform {

bool IsWebAddress(const char* address) {
    if (address == nullptr) {
        return false;
    }
    const std::string_view text(address);
    std::size_t schemeLength = 0;
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (text.size() > scheme.size() && EqualsIgnoringAsciiCase(text.substr(0, scheme.size()), scheme)) {
            schemeLength = scheme.size();
        }
    }
    if (schemeLength == 0 || text[schemeLength] == '/') {
        return false;
    }
    for (const char c : text) {
        // Bytes up to 32 (space and controls) and DEL reject the address; bytes from 128 up pass,
        // thanks to the unsigned cast.
        if (static_cast<unsigned char>(c) <= 32 || c == 127) {
            return false;
        }
    }
    return true;
}

bool OpenWebAddress(const char* address, const char* searchPath) {
    if (!IsWebAddress(address)) {
        return false;
    }
    const char* path = searchPath != nullptr ? searchPath : std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::string_view folders(path);
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // Without another colon this folder is the last one and the loop ends.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty() || folder[0] != '/') {
            continue;  // relative folders would search the working directory
        }
        const std::string program = std::string(folder) + "/xdg-open";
        if (::access(program.c_str(), X_OK) == 0) {
            const std::string arguments[] = {address};
            // Only the first xdg-open found is tried; when it cannot be started, later folders are
            // not searched.
            return StartProcess(program, arguments, nullptr) != 0;
        }
    }
    return false;
}

}  // namespace platform
