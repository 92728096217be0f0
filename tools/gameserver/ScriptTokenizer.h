#pragma once
// The tokens of one script line: words, quoted texts (UTF-8 with the escapes \" \\ \n \t and
// \uXXXX, decoded to UTF-16), ':' and ';'. '#' outside quotes starts a comment.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

struct ScriptToken {
    enum Kind : std::uint8_t { Word, Quoted, Colon, Semicolon };
    Kind kind = Word;
    std::string word;     // Word
    std::u16string text;  // Quoted
};

// The tokens of `line`. False, with the reason in *error, for a quoted text that is not closed,
// not UTF-8, holds a control character or an unknown escape, or is too long for any event.
bool TokenizeScriptLine(std::string_view line, std::vector<ScriptToken>* tokens, std::string* error);

}  // namespace gameserver
