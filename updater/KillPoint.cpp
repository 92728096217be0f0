/*
 * Reads the kill-point variable once, on the first ReachKillPoint call, and ends the process when
 * a call names the same point and file number.
 */
#include "updater/KillPoint.h"

#include <cstdlib>
#include <string>

#include "platform/Process.h"

namespace {

struct Target {
    std::string point;
    std::size_t file = 0;
};

Target ReadTarget() {
    Target target;
    const char* value = std::getenv(kKillPointVariable);
    if (value == nullptr) {
        return target;
    }
    const std::string text(value);
    // The last colon splits the point name from the number.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        return target;
    }
    target.point = text.substr(0, colon);
    // Text that is not a number parses as 0. Example: "after-write:3" stops the process at that
    // point in the third file.
    target.file = std::strtoull(text.c_str() + colon + 1, nullptr, 10);
    return target;
}

}  // namespace

const char* KillPointName(KillPoint point) {
    switch (point) {
        case KillPoint::kBeforeWrite:
            return "before-write";
        case KillPoint::kInsideWrite:
            return "inside-write";
        case KillPoint::kAfterWrite:
            return "after-write";
        case KillPoint::kBeforeRename:
            return "before-rename";
    }
    return "";
}

void ReachKillPoint(KillPoint point, std::size_t fileNumber) {
    // An unset or colon-less variable leaves file 0, which no file number reaches, since numbering
    // starts at 1.
    static const Target target = ReadTarget();
    if (target.file == fileNumber && target.point == KillPointName(point)) {
        platform::KillCurrentProcess();
    }
}
