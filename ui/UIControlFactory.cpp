/*
 * Keeps one creation function per layout keyword in a table parallel to kUIControlKeywords, found
 * by an exact linear search. Registration fills a slot, lookup reads it and creation calls it.
 * Slots start null, so creating a control before its class is registered returns null.
 */
#include "ui/UIControlFactory.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr std::size_t kKeywordCount = std::size(kUIControlKeywords);

UIControlCreate controlClasses[kKeywordCount] = {};

std::size_t IndexOf(std::string_view keyword) {
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
        if (kUIControlKeywords[i] == keyword) {
            return i;
        }
    }
    // kKeywordCount means "not found"; every caller checks for it before indexing the table.
    return kKeywordCount;
}

}  // namespace

bool UISetControlClass(std::string_view keyword, UIControlCreate create) {
    const std::size_t index = IndexOf(keyword);
    if (index == kKeywordCount) {
        return false;
    }
    controlClasses[index] = create;
    return true;
}

UIControlCreate UIGetControlClass(std::string_view keyword) {
    const std::size_t index = IndexOf(keyword);
    return index < kKeywordCount ? controlClasses[index] : nullptr;
}

UIControl* UICreateControl(std::string_view keyword) {
    const UIControlCreate create = UIGetControlClass(keyword);
    return create != nullptr ? create() : nullptr;
}
