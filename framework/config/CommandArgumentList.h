#pragma once
// CommandArgumentList: the program-wide list of words from "commandline.arg", in which the
// data-file reader looks up its switches.

#include <cstdint>
#include <string_view>

// Words are heap copies kept in file order; the list lives for the whole run. Main thread only.
class CommandArgumentList {
public:
    // Longest file LoadFile reads; the rest of a larger file is ignored.
    static constexpr std::uint32_t kMaxFileSize = 64u * 1024u;

    // Appends the words of the file `name` in the installation folder: each line is cut at its
    // first line feed, carriage return or '#' (a comment), and the rest split as Parse does. A
    // missing file (or a name that leaves the folder) leaves the list as it is; a last line
    // without a line feed counts like any other.
    static void LoadFile(const char* name);
    // Splits the text into words and appends each (after Clear when `clearFirst`): words are
    // separated by white space; a word that begins with a double quote runs, without the quotes,
    // to the next double quote or the end of the text, blanks included. Two adjacent quotes give
    // no word. Null text appends nothing.
    static void Parse(const char* text, bool clearFirst);
    // Appends a copy of the word; null is ignored.
    static void Append(const char* word);
    // True when some word of the list matches the switch `name` (MatchSwitch); false when empty.
    static bool HasSwitch(const char* name);
    // True when the word begins with '-' and either the name is null or the rest of the word equals
    // the name ignoring the case of 'A' to 'Z'. A null word never matches.
    static bool MatchSwitch(const char* word, const char* name);
    // Frees every word; the list is empty.
    static void Clear();

    static std::uint32_t GetCount();
    // The word at index in list order; null past the end.
    static const char* GetAt(std::uint32_t index);
};
