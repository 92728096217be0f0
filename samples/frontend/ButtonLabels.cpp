/*
 * Moves button labels so they sit centred on a full-width button picture. LabelMeasure opens each
 * front-end font plan once, keyed by plan id, and measures text by summing character advances.
 * CentreButtonLabels walks every control of every layout and finds the widest atlas picture among
 * the button's state icons. When that picture is at least as wide as the button, it sets left
 * justification and a text offset worked out from the measured English label.
 */
#include "samples/frontend/ButtonLabels.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/FontRasterizer.h"
#include "samples/frontend/FrontEndData.h"
#include "samples/frontend/FrontEndStrings.h"
#include "samples/frontend/UIAtlas.h"

namespace halvorn::samples::frontend {

namespace {

// Label widths as the game measures them: the generated glyphs are one advance wide with no
// spacing between them, so a line is the sum of its characters' advances.
class LabelMeasure {
public:
    explicit LabelMeasure(const FrontEndFonts& faces) {
        for (const FontPlan& plan : FrontEndFontPlans()) {
            std::string error;
            // A font that cannot be opened throws, so labels are never measured with a missing
            // face.
            fonts_[plan.id] =
                platform::TrueTypeFont::Open(plan.bold ? faces.bold : faces.regular, plan.pointSize, &error);
            if (fonts_[plan.id] == nullptr) {
                throw std::runtime_error("font for measuring labels cannot be opened: " + error);
            }
        }
    }

    // Characters beyond ASCII are not in the fonts: they measure as nothing here.
    std::int32_t Width(std::int32_t font, const std::string& text) const {
        const auto at = fonts_.find(font);
        // A font id that matches no plan measures every label as 0 wide.
        if (at == fonts_.end()) {
            return 0;
        }
        std::int32_t width = 0;
        for (const char c : text) {
            if (c >= 32 && c <= 126) {
                width += at->second->GetAdvance(static_cast<char16_t>(c));
            }
        }
        return width;
    }

private:
    std::map<std::int32_t, std::unique_ptr<platform::TrueTypeFont>> fonts_;
};

}  // namespace

void CentreButtonLabels(std::vector<LayoutRecipe>& layouts, const UIAtlas& atlas, const FrontEndFonts& faces) {
    const LabelMeasure measure(faces);
    std::map<std::string, std::string> texts;
    // The texts are copied into a map for lookup by key; a later entry with the same key replaces
    // an earlier one.
    for (const auto& [key, text] : FrontEndTexts()) {
        texts[key] = text;
    }
    for (LayoutRecipe& layout : layouts) {
        for (ControlRecipe& c : layout.controls) {
            if (c.kind != ControlKind::BUTTON || c.textKey.empty()) {
                continue;
            }
            std::int32_t pictureWidth = 0;
            for (const std::string& icon : c.look.icons) {
                if (const AtlasIcon* picture = icon.empty() ? nullptr : atlas.Find(icon)) {
                    pictureWidth = std::max(pictureWidth, picture->width);
                }
            }
            // Buttons with no picture found, or with a picture narrower than the button, keep
            // their settings.
            if (pictureWidth == 0 || pictureWidth < c.width) {
                continue;
            }
            const auto text = texts.find(c.textKey);
            const std::int32_t textWidth = text != texts.end() ? measure.Width(c.font, text->second) : 0;
            c.justification = 0;
            // Text is laid out after the picture column, so subtracting the picture width brings
            // it back to the button's left edge before centring. A 200-wide button with a 200-wide
            // picture and an 80-wide label gets (200 - 80) / 2 - 200 = -140, which puts the label
            // at 60. A key missing from the texts measures as 0.
            c.textLeftOffset = (c.width - textWidth) / 2 - pictureWidth;
        }
    }
}

}  // namespace halvorn::samples::frontend
