/*
 * Builds the sample front end's control recipes with the style's fixed sizes, fonts, colours and
 * state looks, and adds the frame controls that screens and dialogs start with. Once a layout's
 * controls are in place, AddIcons gathers every icon name they use and appends an atlas descriptor
 * for each. WireTabs then fills in directional navigation between navigable controls. Both
 * functions read layout.controls at call time, so a control pushed afterwards gets no icon
 * descriptor and takes no part in tab links.
 */
#include "samples/frontend/FrontEndStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "samples/frontend/UIAtlas.h"

namespace halvorn::samples::frontend::style {

// The four entries run disabled, enabled, highlighted, pressed. The icons are the atlas's 136 x 32
// button slots, which match kButtonWidth x kButtonHeight, so buttons draw at their painted size.
StateLook ButtonLook() {
    StateLook look;
    look.textColors = {Rgba{128, 134, 144, 255}, Rgba{226, 236, 250, 255}, Rgba{255, 255, 255, 255},
                       Rgba{255, 214, 140, 255}};
    look.icons = {"ButtonDisabled", "ButtonEnabled", "ButtonHighlighted", "ButtonPressed"};
    return look;
}

StateLook MenuLook() {
    StateLook look;
    look.textColors = {Rgba{110, 118, 130, 255}, Rgba{200, 216, 236, 255}, Rgba{255, 255, 255, 255},
                       Rgba{255, 200, 120, 255}};
    look.icons = {"MenuDisabled", "MenuEnabled", "MenuHighlighted", "MenuPressed"};
    return look;
}

ControlRecipe Icon(const std::string& name, const std::string& icon, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, bool visible) {
    ControlRecipe c;
    c.kind = ControlKind::ICON;
    c.name = name;
    c.iconName = icon;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.visible = visible;
    // White is the neutral tint here; AddDialogFrame overwrites it afterwards to turn the Dim icon
    // into translucent black.
    c.color = Rgba{255, 255, 255, 255};
    return c;
}

ControlRecipe Text(const std::string& name, const std::string& key, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::int32_t font, Rgba color, std::int32_t justification, bool visible) {
    ControlRecipe c;
    c.kind = ControlKind::STRING;
    c.name = name;
    c.textKey = key;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.font = font;
    c.color = color;
    c.justification = justification;
    c.visible = visible;
    c.shadowOffset = 1;
    c.shadowColor = kShadow;
    return c;
}

ControlRecipe Button(const std::string& name, const std::string& key, std::int32_t x, std::int32_t y, bool visible) {
    ControlRecipe c;
    c.kind = ControlKind::BUTTON;
    c.name = name;
    c.textKey = key;
    c.x = x;
    c.y = y;
    c.width = kButtonWidth;
    c.height = kButtonHeight;
    c.font = BODY;
    c.justification = 1;
    c.visible = visible;
    c.dropShadow = 1;
    c.shadowColor = kShadow;
    c.look = ButtonLook();
    return c;
}

ControlRecipe Entry(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t maxCharacters) {
    ControlRecipe c;
    c.kind = ControlKind::TEXTENTRY;
    c.name = name;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = 24;
    c.font = BODY;
    c.maxCharacters = maxCharacters;
    c.color = kText;
    c.cursorIcon = "TextCursor";
    return c;
}

ControlRecipe Page(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    ControlRecipe c;
    c.kind = ControlKind::PAGE;
    c.name = name;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    return c;
}

// The backdrop is pushed first. The optional panel then spans y 64 to 424, which leaves 8 pixels
// above the bottom row at kBottomY 432. An empty titleKey leaves out both the title and its rule.
void AddScreenFrame(LayoutRecipe& layout, const std::string& titleKey, bool withPanel) {
    layout.controls.push_back(Icon("Backdrop", "Backdrop", 0, 0, kWidth, kHeight));
    if (withPanel) {
        layout.controls.push_back(Icon("ContentPanel", "Panel", kMargin, kPanelY, kWidth - 2 * kMargin, kPanelHeight));
    }
    if (!titleKey.empty()) {
        layout.controls.push_back(Text("ScreenTitle", titleKey, kMargin, kMargin, 400, 32, MENU, kTitle));
        layout.controls.push_back(Icon("TitleRule", "Rule", kMargin, 52, kWidth - 2 * kMargin, 2));
    }
}

void AddDialogFrame(LayoutRecipe& layout, const std::string& titleKey) {
    // Alpha 150 black over the full 640 x 480 screen keeps the screen behind the 480 x 240 panel
    // at (80, 120) visible but darker.
    ControlRecipe dim = Icon("DialogDim", "Dim", 0, 0, kWidth, kHeight);
    dim.color = Rgba{0, 0, 0, 150};
    layout.controls.push_back(dim);
    layout.controls.push_back(Icon("DialogPanel", "DialogPanel", kDialogX, kDialogY, kDialogWidth, kDialogHeight));
    // A crisp one-pixel frame around the panel.
    layout.controls.push_back(Icon("DialogEdgeTop", "Edge", kDialogX, kDialogY, kDialogWidth, 1));
    // Each edge starts on the panel's first or last row or column (bottom at 120 + 240 - 1 = 359),
    // so the frame lies inside the panel.
    layout.controls.push_back(
        Icon("DialogEdgeBottom", "Edge", kDialogX, kDialogY + kDialogHeight - 1, kDialogWidth, 1));
    layout.controls.push_back(Icon("DialogEdgeLeft", "Edge", kDialogX, kDialogY, 1, kDialogHeight));
    layout.controls.push_back(Icon("DialogEdgeRight", "Edge", kDialogX + kDialogWidth - 1, kDialogY, 1, kDialogHeight));
    layout.controls.push_back(Icon("DialogRule", "Rule", kDialogInnerX, kDialogY + 48, kDialogInnerWidth, 2));
    layout.controls.push_back(
        Text("DialogTitle", titleKey, kDialogInnerX, kDialogY + kMargin, kDialogInnerWidth, 28, MENU, kTitle));
}

// A std::set gives each icon name once, in sorted name order rather than control order, and the
// extra names join the same set. Descriptor throws std::out_of_range for any name the atlas lacks,
// so one misspelt icon makes the whole call fail.
void AddIcons(LayoutRecipe& layout, const UIAtlas& atlas, const std::vector<std::string>& extra) {
    std::set<std::string> names(extra.begin(), extra.end());
    for (const ControlRecipe& c : layout.controls) {
        for (const std::string* name :
             {&c.iconName, &c.cursorIcon, &c.fillIcon, &c.emptyIcon, &c.baseIcon, &c.tickIcon}) {
            if (!name->empty()) {
                names.insert(*name);
            }
        }
        if (c.kind == ControlKind::BUTTON || c.kind == ControlKind::LISTBOX) {
            for (const std::string& icon : c.look.icons) {
                if (!icon.empty()) {
                    names.insert(icon);
                }
            }
        }
    }
    for (const std::string& name : names) {
        layout.icons.push_back(atlas.Descriptor(name));
    }
}

void WireTabs(LayoutRecipe& layout) {
    // Direction steps: left, right, up, down.
    const int dx[4] = {-1, 1, 0, 0};
    const int dy[4] = {0, 0, -1, 1};
    for (ControlRecipe& from : layout.controls) {
        if (!IsNavigable(from.kind)) {
            continue;
        }
        const float fx = from.x + from.width / 2.0f;
        const float fy = from.y + from.height / 2.0f;
        for (int d = 0; d < 4; ++d) {
            // Links already set and directions switched off in autoTabs are left alone, so
            // hand-written neighbours survive.
            if (!from.tabs[d].empty() || !from.autoTabs[static_cast<std::size_t>(d)]) {
                continue;
            }
            float best = std::numeric_limits<float>::max();
            for (const ControlRecipe& to : layout.controls) {
                if (&to == &from || !IsNavigable(to.kind)) {
                    continue;
                }
                const float ox = to.x + to.width / 2.0f - fx;
                const float oy = to.y + to.height / 2.0f - fy;
                const float along = ox * dx[d] + oy * dy[d];
                const float across = std::abs(ox * dy[d] - oy * dx[d]);
                // Only controls that lie more in the direction than beside it.
                if (along <= 0 || across > along * 2.0f) {
                    continue;
                }
                const float score = along + 2.0f * across;
                if (score < best) {
                    best = score;
                    from.tabs[d] = to.name;
                }
            }
        }
    }
}

}  // namespace halvorn::samples::frontend::style
