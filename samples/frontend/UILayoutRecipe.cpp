/*
 * Turns a LayoutRecipe into the text of a .uix layout through an XmlWriter. WriteLayoutXml writes
 * the header values, then the Icons, Controls, Frames and FrameSequences sections in that fixed
 * order, each present even when its list is empty. Each control goes through WriteControl, which
 * writes the shared attributes with WriteCommon, tab neighbours for navigable kinds, then one body
 * per ControlKind. Frames go through WriteTransition, whose flag bits choose the fields. The
 * helpers only append, so every value lands in call order, and each helper closes every element it
 * opens.
 */
#include "samples/frontend/UILayoutRecipe.h"

#include "samples/frontend/XmlWriter.h"

namespace halvorn::samples::frontend {

namespace {

// Indexed in step with ControlRecipe::tabs: left, right, up, down.
constexpr const char* kTabNames[4] = {"TabLeft", "TabRight", "TabUp", "TabDown"};
// Indexed in step with StateLook's arrays; the prefixes build tag names such as
// "HighlightedTextColor" and "PressedIcon".
constexpr const char* kStateNames[4] = {"Disabled", "Enabled", "Highlighted", "Pressed"};

// Writes <name><Type>2</Type><Color>R G B A</Color></name>; the two Close calls end Color first,
// then the named element.
void WriteColor(XmlWriter& xml, const char* name, const Rgba& color) {
    xml.Open(name).Value("Type", 2).Open("Color");
    xml.Value("R", color.r).Value("G", color.g).Value("B", color.b).Value("A", color.a);
    xml.Close().Close();
}

void WritePosition(XmlWriter& xml, std::int32_t x, std::int32_t y) {
    xml.Open("Position").Value("LanguageSpecific", false).Value("x", x).Value("y", y).Close();
}

// The attributes every kind writes right after Type. Font is left out when it is 0, and Anchor is
// written only when the optional holds a value, so by default both are absent.
void WriteCommon(XmlWriter& xml, const ControlRecipe& c) {
    xml.Value("Name", c.name);
    if (c.font != 0) {
        xml.Value("Font", c.font);
    }
    xml.Value("AutoSize", c.autoSize);
    xml.Value("Visible", c.visible);
    WritePosition(xml, c.x, c.y);
    xml.Value("Width", c.width).Value("Height", c.height);
    if (c.anchor) {
        xml.Value("Anchor", *c.anchor);
    }
}

// Only named neighbours are written; an empty slot leaves its tag out, so tabs {"", "Quit", "",
// ""} give just TabRight.
void WriteTabs(XmlWriter& xml, const ControlRecipe& c) {
    for (int i = 0; i < 4; ++i) {
        if (!c.tabs[i].empty()) {
            xml.Value(kTabNames[i], c.tabs[i]);
        }
    }
}

// All four text colours are always written, in Disabled, Enabled, Highlighted, Pressed order,
// before any icon; an icon tag appears only for a non-empty name.
void WriteStateLook(XmlWriter& xml, const StateLook& look) {
    for (int i = 0; i < 4; ++i) {
        WriteColor(xml, (std::string(kStateNames[i]) + "TextColor").c_str(), look.textColors[i]);
    }
    for (int i = 0; i < 4; ++i) {
        if (!look.icons[i].empty()) {
            xml.Value(std::string(kStateNames[i]) + "Icon", look.icons[i]);
        }
    }
}

// A BUTTON's own attributes after the common ones.
void WriteButtonBody(XmlWriter& xml, const ControlRecipe& c) {
    if (!c.textKey.empty()) {
        xml.Value("ButtonText", c.textKey);
    }
    xml.Value("Justification", c.justification);
    xml.Value("TextLeftOffset", c.textLeftOffset);
    xml.Value("DropShadow", c.dropShadow);
    WriteColor(xml, "ShadowColor", c.shadowColor);
    WriteStateLook(xml, c.look);
}

void WriteControl(XmlWriter& xml, const ControlRecipe& c) {
    // The Type keyword comes first, then the common attributes, then tabs for navigable kinds, and
    // last the kind's own fields from the switch.
    xml.Open("Control").Value("Type", KeywordOf(c.kind));
    WriteCommon(xml, c);
    if (IsNavigable(c.kind)) {
        WriteTabs(xml, c);
    }
    switch (c.kind) {
        case ControlKind::BUTTON:
            WriteButtonBody(xml, c);
            break;
        case ControlKind::TEXTENTRY:
            if (!c.textKey.empty()) {
                xml.Value("ButtonText", c.textKey);
            }
            xml.Value("MaxCharacters", c.maxCharacters);
            xml.Value("DropShadow", c.dropShadow);
            WriteColor(xml, "ShadowColor", c.shadowColor);
            // An unset colour falls back to Rgba{}, which is opaque black (0, 0, 0, 255).
            WriteColor(xml, "Color", c.color.value_or(Rgba{}));
            if (!c.cursorIcon.empty()) {
                xml.Value("CursorIcon", c.cursorIcon);
            }
            break;
        case ControlKind::STRING:
            if (!c.textKey.empty()) {
                xml.Value("StringText", c.textKey);
            }
            WriteColor(xml, "TextColor", c.color.value_or(Rgba{}));
            xml.Value("Justification", c.justification);
            xml.Value("ShadowOffset", c.shadowOffset);
            WriteColor(xml, "ShadowColor", c.shadowColor);
            break;
        case ControlKind::ICON:
            if (!c.iconName.empty()) {
                xml.Value("IconName", c.iconName);
            }
            xml.Value("Mirror", c.mirror);
            // Icons default to opaque white rather than the black used by the text kinds.
            WriteColor(xml, "Color", c.color.value_or(Rgba{255, 255, 255, 255}));
            break;
        case ControlKind::LISTBOX:
            // Separation and button width are integers in the recipe but go through the float
            // overload, so the default 20 is written by FormatFloat as "20".
            xml.Value("Separation", static_cast<float>(c.separation));
            xml.Value("LeftToRight", c.leftToRight);
            xml.Value("ButtonWidth", static_cast<float>(c.buttonWidth));
            xml.Value("ShowSingleItem", c.showSingleItem);
            xml.Value("Justification", c.justification);
            xml.Value("TextLeftOffset", c.textLeftOffset);
            xml.Value("DropShadow", c.dropShadow);
            WriteColor(xml, "ShadowColor", c.shadowColor);
            WriteStateLook(xml, c.look);
            // ListEntries appears only when there are entries; each pair is written as Name, then
            // Label.
            if (!c.entries.empty()) {
                xml.Open("ListEntries");
                for (const auto& [name, label] : c.entries) {
                    xml.Open("ListEntry").Value("Name", name).Value("Label", label).Close();
                }
                xml.Close();
            }
            // The two cue-button flags are always false; no recipe field feeds them.
            xml.Value("LeftUpCueButtonExists", false);
            xml.Value("RightDownCueButtonExists", false);
            xml.Value("AllowWrapping", c.allowWrapping);
            break;
        case ControlKind::PROGRESSBAR:
            // FillIconName is written even when empty, unlike EmptyIconName, which is skipped when
            // empty.
            xml.Value("FillIconName", c.fillIcon);
            if (!c.emptyIcon.empty()) {
                xml.Value("EmptyIconName", c.emptyIcon);
            }
            break;
        case ControlKind::SLIDERBAR:
            xml.Value("BaseIconName", c.baseIcon).Value("TickIconName", c.tickIcon);
            xml.Value("HorizontalStart", c.horizontalStart).Value("HorizontalEnd", c.horizontalEnd);
            // InputStep is an integer in the recipe but is written as a float; the default 10
            // gives "10".
            xml.Value("VerticalOffset", c.verticalOffset).Value("InputStep", static_cast<float>(c.inputStep));
            break;
        case ControlKind::PAGE:
            break;
    }
    xml.Close();
}

// ObjectChangeFlags carries all of t.flags, but only bits 0x1, 0x2, 0x4, 0x8 and 0x2000 add
// fields, always in this order. Flags 0x9, for example, write Position and then Width and Height.
void WriteTransition(XmlWriter& xml, const TransitionRecipe& t) {
    xml.Open("Transition").Value("ObjectName", t.object).Value("ObjectChangeFlags", static_cast<std::int32_t>(t.flags));
    if ((t.flags & 0x1) != 0) {
        WritePosition(xml, t.x, t.y);
    }
    if ((t.flags & 0x2) != 0) {
        xml.Value("Visible", t.visible);
    }
    if ((t.flags & 0x4) != 0) {
        xml.Value("ZOrder", t.zOrder);
    }
    if ((t.flags & 0x8) != 0) {
        xml.Value("Width", t.width).Value("Height", t.height);
    }
    // Rotations and ZDepth share one bit, so they are written together or not at all.
    if ((t.flags & 0x2000) != 0) {
        xml.Open("Rotations").Value("X", t.rotation[0]).Value("Y", t.rotation[1]).Value("Z", t.rotation[2]).Close();
        xml.Value("ZDepth", t.zDepth);
    }
    xml.Close();
}

}  // namespace

// The keyword written as each control's Type; the empty string is returned only for a value
// outside the enumerators.
const char* KeywordOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::BUTTON:
            return "BUTTON";
        case ControlKind::ICON:
            return "ICON";
        case ControlKind::STRING:
            return "STRING";
        case ControlKind::LISTBOX:
            return "LISTBOX";
        case ControlKind::PROGRESSBAR:
            return "PROGRESSBAR";
        case ControlKind::PAGE:
            return "PAGE";
        case ControlKind::SLIDERBAR:
            return "SLIDERBAR";
        case ControlKind::TEXTENTRY:
            return "TEXTENTRY";
    }
    return "";
}

// WriteControl writes tab neighbours only for these four kinds.
bool IsNavigable(ControlKind kind) {
    return kind == ControlKind::BUTTON || kind == ControlKind::TEXTENTRY || kind == ControlKind::LISTBOX ||
           kind == ControlKind::SLIDERBAR;
}

// A linear search that returns the first control with the name, or null when none matches. The
// pointer stays valid only while controls is not resized.
const ControlRecipe* LayoutRecipe::FindControl(const std::string& control) const {
    for (const ControlRecipe& c : controls) {
        if (c.name == control) {
            return &c;
        }
    }
    return nullptr;
}

// The root is UILayout, and the version pair is fixed at 2.0. L10NFileName is left out for an
// empty table name.
std::string WriteLayoutXml(const LayoutRecipe& layout) {
    XmlWriter xml;
    xml.Open("UILayout");
    xml.Value("MajorVersion", 2).Value("MinorVersion", 0);
    if (!layout.tableName.empty()) {
        xml.Value("L10NFileName", layout.tableName);
    }
    xml.Value("ScreenWidth", layout.screenWidth).Value("ScreenHeight", layout.screenHeight);
    xml.Open("Icons");
    for (const IconRecipe& icon : layout.icons) {
        // An icon with a positive frameCount is Type 2 and adds FrameCount and FramesPerSecond. A
        // count of zero or less gives a static Type 1 icon.
        xml.Open("Icon").Value("Type", icon.frameCount > 0 ? 2 : 1);
        xml.Value("Name", icon.name).Value("TextureName", icon.texture);
        xml.Value("Left", icon.left).Value("Top", icon.top).Value("Width", icon.width).Value("Height", icon.height);
        if (icon.frameCount > 0) {
            xml.Value("FrameCount", icon.frameCount).Value("FramesPerSecond", icon.framesPerSecond);
        }
        xml.Close();
    }
    xml.Close();
    xml.Open("Controls");
    for (const ControlRecipe& control : layout.controls) {
        WriteControl(xml, control);
    }
    xml.Close();
    xml.Open("Frames");
    for (const FrameRecipe& frame : layout.frames) {
        // Every frame writes its base frame (BASEFRAME by default) and the base-animation flag
        // before its transitions.
        xml.Open("Frame").Value("FrameName", frame.name).Value("BaseFrameName", frame.baseFrame);
        xml.Value("UseBaseAnimations", frame.useBaseAnimations);
        for (const TransitionRecipe& t : frame.transitions) {
            WriteTransition(xml, t);
        }
        xml.Close();
    }
    xml.Close();
    xml.Open("FrameSequences");
    for (const SequenceRecipe& sequence : layout.sequences) {
        xml.Open("FrameSequence").Value("FrameSequenceName", sequence.name);
        for (const auto& [frame, seconds] : sequence.frames) {
            xml.Open("Frame").Value("FrameName", frame).Value("Time", seconds).Close();
        }
        xml.Close();
    }
    xml.Close();
    // Closes UILayout, so Text() returns a document with every element ended.
    xml.Close();
    return xml.Text();
}

}  // namespace halvorn::samples::frontend
