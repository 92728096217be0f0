#pragma once
// XmlWriter: writes the sample data files in the form the data reader reads: nested elements whose
// values are child elements with text, indented, numbers in the "C" form.

#include <string>
#include <vector>

namespace halvorn::samples {

class XmlWriter {
public:
    // Starts the document with its XML declaration.
    XmlWriter();

    // Opens and closes an element; Close without an open element does nothing.
    XmlWriter& Open(const char* name);
    XmlWriter& Close();
    // An element holding the text (markup characters escaped), the number or the flag.
    XmlWriter& Value(const char* name, const std::string& text);
    XmlWriter& Value(const char* name, const char* text) { return Value(name, std::string(text)); }
    XmlWriter& Value(const char* name, int number);
    XmlWriter& Value(const char* name, float number);
    XmlWriter& Value(const char* name, bool flag);

    // The document so far, every open element closed.
    std::string Text() const;

private:
    void Indent();

    std::string text_;
    std::vector<std::string> open_;
};

}  // namespace halvorn::samples
