#pragma once
// The control factory: turns the "Type" keyword of a layout's "Control" element into an empty
// control of its class.

#include <string_view>

class UIControl;

// Makes an empty control of one class.
using UIControlCreate = UIControl* (*)();

// The eight keywords, in the order the factory compares them.
inline constexpr std::string_view kUIControlKeywords[] = {"BUTTON",      "ICON", "STRING",    "LISTBOX",
                                                          "PROGRESSBAR", "PAGE", "SLIDERBAR", "TEXTENTRY"};

// Sets the class made for one of the eight keywords (null: none); the libraries register their
// control classes at start-up. False, nothing changed, for any other keyword.
bool UISetControlClass(std::string_view keyword, UIControlCreate create);
// The class set for a keyword (null when none or the keyword is not one of the eight).
UIControlCreate UIGetControlClass(std::string_view keyword);
// A new control for the keyword, compared exactly (case and length); null for any other keyword
// and for a keyword whose class is not registered.
UIControl* UICreateControl(std::string_view keyword);
