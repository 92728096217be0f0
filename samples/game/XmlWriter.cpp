/*
 * Builds an XML document as text in memory. Open writes a start tag and pushes the name on a
 * stack; Close pops the name and writes the end tag; each Value writes a whole one-line element.
 * The stack's depth sets the indentation, at two spaces per open element. Text closes whatever is
 * still open on a copy, so writing can continue afterwards.
 */
#include "samples/game/XmlWriter.h"

#include <charconv>

namespace halvorn::samples {

namespace {

// Only &, < and > are replaced. Quotes are left as they are, because text is only ever written as
// element content, never as attribute values.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

XmlWriter::XmlWriter() : text_("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {}

// Open indents before pushing and Close indents after popping, so a start tag and its end tag line
// up. Under one open element, both get two spaces.
void XmlWriter::Indent() { text_.append(open_.size() * 2, ' '); }

XmlWriter& XmlWriter::Open(const char* name) {
    Indent();
    text_.append("<").append(name).append(">\n");
    open_.emplace_back(name);
    return *this;
}

XmlWriter& XmlWriter::Close() {
    if (open_.empty()) {
        return *this;
    }
    const std::string name = open_.back();
    open_.pop_back();
    Indent();
    text_.append("</").append(name).append(">\n");
    return *this;
}

XmlWriter& XmlWriter::Value(const char* name, const std::string& text) {
    Indent();
    text_.append("<").append(name).append(">").append(Escaped(text)).append("</").append(name).append(">\n");
    return *this;
}

XmlWriter& XmlWriter::Value(const char* name, int number) { return Value(name, std::to_string(number)); }

XmlWriter& XmlWriter::Value(const char* name, float number) {
    // The shortest text that reads back as the same float, whatever the locale.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return Value(name, std::string(digits, result.ptr));
}

XmlWriter& XmlWriter::Value(const char* name, bool flag) { return Value(name, std::string(flag ? "true" : "false")); }

std::string XmlWriter::Text() const {
    XmlWriter copy = *this;
    while (!copy.open_.empty()) {
        copy.Close();
    }
    return copy.text_;
}

}  // namespace halvorn::samples
