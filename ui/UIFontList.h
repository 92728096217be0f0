#pragma once
// UILoadFontList: fills the font manager from the front end's font list ("data/fonts.xml"): each
// font by its ID, and its copies for other UI scales.

#include <cstddef>

// What a list load did.
struct UIFontListResult {
    bool opened = false;
    std::size_t fonts = 0;         // fonts loaded
    std::size_t scaledCopies = 0;  // copies loaded
    std::size_t failed = 0;        // fonts and copies that did not load
};

// Font files are named below the region folder ("<region>/<Filename>"), resolved like every data
// name; a name that is not a safe data name, or longer than kMaxFontPath, loads nothing. A copy's
// "Scale" is read in the "C" locale and matched by its float value, so the scale 1024 / 640 finds
// "1.6".
UIFontListResult UILoadFontList(const char* listPath = "data/fonts.xml");

inline constexpr std::size_t kMaxFontPath = 260;
