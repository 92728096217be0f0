/*
 * Splits one script line into words, quoted texts, colons and semicolons. TokenizeScriptLine walks
 * the line with one index. ReadQuoted and ReadEscape move that index forward through a pointer. A
 * quote hands over to ReadQuoted, which decodes UTF-8 into UTF-16 and passes each backslash to
 * ReadEscape. On failure the reason goes to *error, and tokens already pushed stay in *tokens.
 */
#include "tools/gameserver/ScriptTokenizer.h"

#include "platform/AsciiCase.h"
#include "platform/Utf8.h"
#include "tools/gameserver/ServerScript.h"

namespace gameserver {

namespace {

// A word runs until a blank, '#', ':', ';' or '"'. So a:b is three tokens, and x"y" is a word
// followed by a quoted text.
bool IsWordEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '#' || c == ':' || c == ';' || c == '"'; }

// The escape after a backslash at line[*i]; moves *i past it.
bool ReadEscape(std::string_view line, std::size_t* i, std::u16string* text, std::string* error) {
    if (*i + 1 >= line.size()) {
        *error = "quoted text is not closed";
        return false;
    }
    const char e = line[*i + 1];
    if (e == '"' || e == '\\' || e == 'n' || e == 't') {
        text->push_back(e == 'n' ? u'\n' : e == 't' ? u'\t' : static_cast<char16_t>(e));
        *i += 2;
        return true;
    }
    if (e != 'u') {
        *error = std::string("unknown escape \\") + e;
        return false;
    }
    std::uint32_t unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int h = *i + 2 + k < line.size() ? platform::HexDigitValue(line[*i + 2 + k]) : -1;
        if (h < 0) {
            *error = "\\u needs four hex digits";
            return false;
        }
        unit = unit * 16 + static_cast<std::uint32_t>(h);
    }
    text->push_back(static_cast<char16_t>(unit));
    *i += 6;
    return true;
}

// A quoted text that starts at the quote at line[*i]; moves *i past its closing quote.
bool ReadQuoted(std::string_view line, std::size_t* i, ScriptToken* token, std::string* error) {
    token->kind = ScriptToken::Quoted;
    ++*i;
    while (*i < line.size()) {
        const char d = line[*i];
        if (d == '"') {
            ++*i;
            return true;
        }
        if (d == '\\') {
            if (!ReadEscape(line, i, &token->text, error)) {
                return false;
            }
        } else {
            std::uint32_t code = 0;
            // Raw bytes below 0x20 are refused, tab included, so a tab has to be written as \t.
            // DecodeUtf8 moves *i past the whole sequence it reads.
            if (static_cast<unsigned char>(d) < 0x20 || !platform::DecodeUtf8(line, i, &code)) {
                *error = "a quoted text holds a control character or is not UTF-8";
                return false;
            }
            platform::AppendUtf16(token->text, code);
        }
        // Room for the hex of a whole event; texts are held to 255 units where they are used.
        if (token->text.size() > 4 * ServerScript::kMaxEventBytes) {
            *error = "quoted text too long";
            return false;
        }
    }
    *error = "quoted text is not closed";
    return false;
}

}  // namespace

bool TokenizeScriptLine(std::string_view line, std::vector<ScriptToken>* tokens, std::string* error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // '#' ends the line only here, outside quotes; inside a quote ReadQuoted keeps it as
            // text.
            break;
        } else if (c == ':' || c == ';') {
            tokens->push_back({c == ':' ? ScriptToken::Colon : ScriptToken::Semicolon, {}, {}});
            ++i;
        } else if (c == '"') {
            ScriptToken token;
            if (!ReadQuoted(line, &i, &token, error)) {
                return false;
            }
            tokens->push_back(std::move(token));
        } else {
            // Any other character starts a word, and the inner loop takes at least this one, since
            // it is not a word end.
            ScriptToken token;
            while (i < line.size() && !IsWordEnd(line[i])) {
                token.word.push_back(line[i]);
                ++i;
            }
            tokens->push_back(std::move(token));
        }
    }
    return true;
}

}  // namespace gameserver
