#pragma once
// Text measures in layout pixels, for controls that place their texts: taken from the base fonts,
// whatever the UI scale, since layout pixels are the base fonts' pixels.

#include <climits>
#include <cstdint>
#include <string_view>

#include "ui/UIFont.h"
#include "ui/UIFontManager.h"

// The text's width on one line in the base font of the index; 0 without the font.
inline std::int32_t UIBaseTextWidth(std::u16string_view text, std::uint32_t font, UITextTags tags = UITextTags::ON) {
    const UIFont* base = UIFontManager::Instance().GetFont(static_cast<std::int32_t>(font), true);
    return base != nullptr ? base->MeasureLine(text, tags) : 0;
}

// The base font's line height (its height plus its line spacing); 0 without the font.
inline std::int32_t UIBaseLineHeight(std::uint32_t font) {
    const UIFont* base = UIFontManager::Instance().GetFont(static_cast<std::int32_t>(font), true);
    if (base == nullptr) {
        return 0;
    }
    const std::int64_t height = std::int64_t{base->GetHeight()} + base->GetLineSpacing();
    return static_cast<std::int32_t>(height < INT32_MIN ? INT32_MIN : height > INT32_MAX ? INT32_MAX : height);
}
