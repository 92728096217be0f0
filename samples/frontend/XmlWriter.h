#pragma once
// XmlWriter: writes the XML data files the game reads, whose values are child elements with text,
// in the order the loaders read them (the data reader only moves forward).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn::samples::frontend {

// Two blanks of indentation per level, one element per line, numbers in the "C" locale; the same
// calls always give the same bytes.
class XmlWriter {
public:
    XmlWriter();

    // Opens an element, with attributes (name, value) on its start tag.
    XmlWriter& Open(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes = {});
    // Closes the element opened last.
    XmlWriter& Close();
    // A value element: <name>text</name>.
    XmlWriter& Value(std::string_view name, std::string_view text);
    XmlWriter& Value(std::string_view name, std::int32_t number);
    // Floats with up to six significant digits ("0.5", "1.25", "1.6").
    XmlWriter& Value(std::string_view name, float number);
    XmlWriter& Value(std::string_view name, bool flag);
    // An element with only attributes: <name a="..."/>.
    XmlWriter& Empty(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes);
    // Guards against calling the text overload with a string literal that would pick bool.
    XmlWriter& Value(std::string_view name, const char* text) { return Value(name, std::string_view(text)); }

    // The document; every element must be closed.
    const std::string& Text() const { return text_; }

    static std::string Escape(std::string_view text);
    static std::string FormatFloat(float number);

private:
    void Indent();
    void AppendAttributes(const std::vector<std::pair<std::string, std::string>>& attributes);

    std::string text_;
    std::vector<std::string> open_;
};

}  // namespace halvorn::samples::frontend
