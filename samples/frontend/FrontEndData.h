#pragma once
// FrontEndData: the whole sample front end as files of an installation folder: the 24 layouts, the
// icon atlas, the shared string table, the bitmap fonts and "data/fonts.xml", the pointer, the fade
// texture, music and sounds with their lists, the empty play groups, the version, the quit
// promotion, the hit-counter addresses and the web-camera timing. All names are lower case.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace halvorn::samples::frontend {

struct FrontEndFonts {
    // The DejaVu faces the fonts are drawn from (the Debian package fonts-dejavu-core).
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

// One font of "data/fonts.xml": its index, name, face, size at UI scale 1 and file stem.
struct FontPlan {
    std::int32_t id;
    const char* name;
    bool bold;
    int pointSize;
    const char* stem;  // "usa/fonts/<stem>.xml", glyph pages "textures/font_<stem>_<n>.tga"
};
// The four fonts: 0 body, 1 small, 2 menu and titles, 3 menu highlighted.
const std::vector<FontPlan>& FrontEndFontPlans();
// The UI scales with their own font copies (800 and 1024 pixels wide over a 640 layout), and the
// suffix of their files.
struct ScaledCopy {
    float scale;
    const char* suffix;
};
const std::vector<ScaledCopy>& FrontEndFontScales();

// Every file as data name (lower case, '/' separated) to bytes, in name order.
using FileSet = std::map<std::string, std::vector<std::uint8_t>>;

// Builds every file; throws std::runtime_error with a reason when a font cannot be read.
FileSet BuildFrontEndData(const FrontEndFonts& fonts);

// Writes the files below `folder` (making folders as needed); false with a reason on failure.
bool WriteFileSet(const std::string& folder, const FileSet& files, std::string* error);

// The small lists, as written.
std::string FontsXml();
std::string CursorXml(const std::vector<std::int32_t>& pointerRects);  // x, y, w, h for 640, 800, 1024
std::string PlayGroupsXml();
std::string VersionXml();
std::string QuitPromoXml();
std::string HitCounterXml();
std::string WebCamTimingXml();

// The version the title screen shows.
inline constexpr const char* kVersionText = "Version 1.0.0";

}  // namespace halvorn::samples::frontend
