/*
 * Builds XML text by appending to one string. Open and Close push and pop element names on a stack
 * whose depth sets the indentation. Value writes a one-line element with escaped text, and Empty
 * writes a self-closed tag without touching the stack. Numbers and flags are turned into text
 * before they reach the string overload of Value.
 */
#include "samples/frontend/XmlWriter.h"

#include <cstdio>
#include <stdexcept>

namespace halvorn::samples::frontend {

// Every document starts with the XML declaration line.
XmlWriter::XmlWriter() : text_("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {}

// Replaces &, <, > and the double quote with entities and copies every other byte as is, including
// multi-byte UTF-8; "a<b" becomes "a&lt;b".
std::string XmlWriter::Escape(std::string_view text) {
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
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string XmlWriter::FormatFloat(float number) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 4000.0f gives "4000", 0.1875f
    // gives "0.1875", and 1000000.0f switches to "1e+06".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
    return text;
}

// Two spaces per open element, so a value inside two open elements is indented by four.
void XmlWriter::Indent() { text_.append(open_.size() * 2, ' '); }

void XmlWriter::AppendAttributes(const std::vector<std::pair<std::string, std::string>>& attributes) {
    for (const auto& [key, value] : attributes) {
        text_.append(" ").append(key).append("=\"").append(Escape(value)).append("\"");
    }
}

XmlWriter& XmlWriter::Open(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes) {
    Indent();
    text_.append("<").append(name);
    AppendAttributes(attributes);
    text_.append(">\n");
    open_.emplace_back(name);
    return *this;
}

// Throws std::logic_error when no element is open, so a Close with no matching Open fails at once.
XmlWriter& XmlWriter::Close() {
    if (open_.empty()) {
        throw std::logic_error("XmlWriter: nothing open to close");
    }
    // The name is copied before pop_back destroys it. Popping before Indent puts the end tag at
    // the same depth as its start tag.
    const std::string name = open_.back();
    open_.pop_back();
    Indent();
    text_.append("</").append(name).append(">\n");
    return *this;
}

XmlWriter& XmlWriter::Value(std::string_view name, std::string_view text) {
    Indent();
    text_.append("<").append(name).append(">").append(Escape(text)).append("</").append(name).append(">\n");
    return *this;
}

XmlWriter& XmlWriter::Value(std::string_view name, std::int32_t number) { return Value(name, std::to_string(number)); }

XmlWriter& XmlWriter::Value(std::string_view name, float number) { return Value(name, FormatFloat(number)); }

XmlWriter& XmlWriter::Value(std::string_view name, bool flag) {
    return Value(name, std::string_view(flag ? "true" : "false"));
}

XmlWriter& XmlWriter::Empty(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes) {
    Indent();
    text_.append("<").append(name);
    AppendAttributes(attributes);
    text_.append("/>\n");
    return *this;
}

}  // namespace halvorn::samples::frontend
