/*
 * Keeps one creation function per descriptor kind, in slot kind - 1 (kind 1 in slot 0, kind 2 in
 * slot 1). UICreateIconDesc calls the registered function, giving null for an unknown or
 * unregistered kind.
 */
#include "ui/UIIconDesc.h"

namespace {

UIIconDescCreate iconClasses[2] = {nullptr, nullptr};

}  // namespace

bool UISetIconClass(std::int32_t kind, UIIconDescCreate create) {
    if (kind != UI_ICON_STATIC && kind != UI_ICON_ANIMATED) {
        return false;
    }
    iconClasses[kind - 1] = create;
    return true;
}

UIIconDesc* UICreateIconDesc(std::int32_t kind) {
    if (kind != UI_ICON_STATIC && kind != UI_ICON_ANIMATED) {
        return nullptr;
    }
    const UIIconDescCreate create = iconClasses[kind - 1];
    return create != nullptr ? create() : nullptr;
}
