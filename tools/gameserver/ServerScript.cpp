#include "tools/gameserver/ServerScript.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/AsciiCase.h"

namespace gameserver {

namespace {

// --- Tokens -------------------------------------------------------------------------------------

struct Token {
    enum Kind : std::uint8_t { Word, Quoted, Colon, Semicolon };
    Kind kind = Word;
    std::string word;     // Word
    std::u16string text;  // Quoted
};

class ParseError {
public:
    std::string message;
};

void AppendUtf16(std::u16string& out, std::uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// One UTF-8 character starting at line[*i]; false for a malformed or overlong sequence.
bool DecodeUtf8(std::string_view line, std::size_t* i, std::uint32_t* cp) {
    const auto lead = static_cast<unsigned char>(line[*i]);
    std::size_t extra = 0;
    std::uint32_t value = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        *cp = lead;
        ++*i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (*i + extra >= line.size()) {
        return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(line[*i + k]);
        if ((c & 0xC0) != 0x80) {
            return false;
        }
        value = (value << 6) | (c & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    *cp = value;
    *i += extra + 1;
    return true;
}

std::vector<Token> Tokenize(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == ':' || c == ';') {
            tokens.push_back({c == ':' ? Token::Colon : Token::Semicolon, {}, {}});
            ++i;
        } else if (c == '"') {
            Token token;
            token.kind = Token::Quoted;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == '\\') {
                    if (i + 1 >= line.size()) {
                        break;
                    }
                    const char e = line[i + 1];
                    if (e == '"' || e == '\\') {
                        token.text.push_back(static_cast<char16_t>(e));
                        i += 2;
                    } else if (e == 'n') {
                        token.text.push_back(u'\n');
                        i += 2;
                    } else if (e == 't') {
                        token.text.push_back(u'\t');
                        i += 2;
                    } else if (e == 'u') {
                        std::uint32_t unit = 0;
                        for (std::size_t k = 0; k < 4; ++k) {
                            const int h = i + 2 + k < line.size() ? platform::HexDigitValue(line[i + 2 + k]) : -1;
                            if (h < 0) {
                                throw ParseError{"\\u needs four hex digits"};
                            }
                            unit = unit * 16 + static_cast<std::uint32_t>(h);
                        }
                        token.text.push_back(static_cast<char16_t>(unit));
                        i += 6;
                    } else {
                        throw ParseError{std::string("unknown escape \\") + e};
                    }
                } else {
                    std::uint32_t cp = 0;
                    if (static_cast<unsigned char>(d) < 0x20 || !DecodeUtf8(line, &i, &cp)) {
                        throw ParseError{"a quoted text holds a control character or is not UTF-8"};
                    }
                    AppendUtf16(token.text, cp);
                }
                // Room for the hex of a whole event; texts are held to 255 units where they are used.
                if (token.text.size() > 4 * ServerScript::kMaxEventBytes) {
                    throw ParseError{"quoted text too long"};
                }
            }
            if (!closed) {
                throw ParseError{"quoted text is not closed"};
            }
            tokens.push_back(std::move(token));
        } else {
            Token token;
            while (i < line.size()) {
                const char d = line[i];
                if (d == ' ' || d == '\t' || d == '\r' || d == '#' || d == ':' || d == ';' || d == '"') {
                    break;
                }
                token.word.push_back(d);
                ++i;
            }
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

// --- Rule parsing -------------------------------------------------------------------------------

class LineParser {
public:
    explicit LineParser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    ScriptRule ParseRule() {
        ScriptRule rule;
        const std::string head = Word("a rule starts with \"on\" or \"once\"");
        if (head == "once") {
            rule.once = true;
        } else if (head != "on") {
            Fail("a rule starts with \"on\" or \"once\", not \"" + head + "\"");
        }
        if (PeekWord("established")) {
            ++pos_;
            rule.trigger = ScriptRule::Established;
        } else {
            rule.trigger = ScriptRule::Message;
            rule.pattern.eventId = EventId();
            if (PeekKind(Token::Colon)) {
                rule.pattern.anyPayload = true;
            } else if (PeekWord("any")) {
                ++pos_;
                rule.pattern.anyPayload = true;
            } else {
                ParsePayload(&rule.pattern, true);
            }
        }
        Expect(Token::Colon, "\":\" after the trigger");
        do {
            if (rule.actions.size() >= ServerScript::kMaxActionsPerRule) {
                Fail("more than 64 actions in one rule");
            }
            rule.actions.push_back(ParseAction());
        } while (Accept(Token::Semicolon));
        if (pos_ != tokens_.size()) {
            Fail("unexpected \"" + Describe(tokens_[pos_]) + "\" after the actions");
        }
        return rule;
    }

private:
    [[noreturn]] static void Fail(const std::string& message) { throw ParseError{message}; }

    static std::string Describe(const Token& token) {
        switch (token.kind) {
            case Token::Colon:
                return ":";
            case Token::Semicolon:
                return ";";
            case Token::Quoted:
                return "quoted text";
            default:
                return token.word;
        }
    }

    bool PeekKind(Token::Kind kind) const { return pos_ < tokens_.size() && tokens_[pos_].kind == kind; }
    bool PeekWord(const char* word) const { return PeekKind(Token::Word) && tokens_[pos_].word == word; }
    bool Accept(Token::Kind kind) {
        if (PeekKind(kind)) {
            ++pos_;
            return true;
        }
        return false;
    }
    void Expect(Token::Kind kind, const char* what) {
        if (!Accept(kind)) {
            Fail(std::string("expected ") + what);
        }
    }
    std::string Word(const char* what) {
        if (!PeekKind(Token::Word)) {
            Fail(std::string("expected ") + what);
        }
        return tokens_[pos_++].word;
    }

    // A whole integer word: decimal with an optional sign, or 0x hex.
    static bool ParseInteger(const std::string& word, std::int64_t* out) {
        const char* begin = word.data();
        const char* end = word.data() + word.size();
        bool negative = false;
        if (begin != end && (*begin == '-' || *begin == '+')) {
            negative = *begin == '-';
            ++begin;
        }
        int base = 10;
        if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
            begin += 2;
            base = 16;
        }
        if (begin == end) {
            return false;
        }
        std::uint64_t magnitude = 0;
        const auto result = std::from_chars(begin, end, magnitude, base);
        if (result.ec != std::errc() || result.ptr != end || magnitude > (std::uint64_t{1} << 40)) {
            return false;
        }
        *out = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        return true;
    }

    std::int64_t Integer(std::int64_t minimum, std::int64_t maximum, const char* what) {
        const std::string word = Word(what);
        std::int64_t value = 0;
        if (!ParseInteger(word, &value) || value < minimum || value > maximum) {
            Fail(std::string("\"") + word + "\" is not " + what);
        }
        return value;
    }

    std::uint32_t EventId() {
        return static_cast<std::uint32_t>(Integer(0, 0xFFFFFFFFll, "an event id (0 to 0xffffffff)"));
    }

    std::uint32_t Milliseconds(std::uint32_t minimum) {
        return static_cast<std::uint32_t>(Integer(
            minimum, ServerScript::kMaxDelayMs,
            minimum > 1 ? "a period in milliseconds (10 to 3600000)" : "a delay in milliseconds (1 to 3600000)"));
    }

    // An integer value of a payload, or "echo" in a send.
    ScriptValue IntegerValue(std::int64_t minimum, std::int64_t maximum, bool pattern, const char* what) {
        ScriptValue value;
        if (!pattern && PeekWord("echo")) {
            ++pos_;
            value.source = ScriptValue::Echo;
            return value;
        }
        value.number = static_cast<double>(Integer(minimum, maximum, what));
        return value;
    }

    // A float value, or "clock" in a send.
    ScriptValue FloatValue(bool pattern) {
        ScriptValue value;
        if (!pattern && PeekWord("clock")) {
            ++pos_;
            value.source = ScriptValue::Clock;
            return value;
        }
        const std::string word = Word("a number");
        float number = 0.0f;
        const auto result = std::from_chars(word.data(), word.data() + word.size(), number);
        if (result.ec != std::errc() || result.ptr != word.data() + word.size()) {
            Fail("\"" + word + "\" is not a number");
        }
        value.number = number;
        return value;
    }

    // A quoted text, or "echo" in a send.
    ScriptValue TextValue(bool pattern, bool narrow) {
        ScriptValue value;
        if (!pattern && PeekWord("echo")) {
            ++pos_;
            value.source = ScriptValue::Echo;
            return value;
        }
        if (!PeekKind(Token::Quoted)) {
            Fail("expected a quoted text");
        }
        value.text = tokens_[pos_++].text;
        if (value.text.size() > ServerScript::kMaxTextUnits) {
            Fail("a text is longer than 255 characters");
        }
        if (narrow) {
            for (const char16_t c : value.text) {
                if (c == 0 || c > 0xFF) {
                    Fail("a narrow string takes characters 1 to 255 only");
                }
            }
        }
        return value;
    }

    std::vector<std::uint8_t> HexBytes() {
        std::string digits;
        if (PeekKind(Token::Quoted)) {
            for (const char16_t c : tokens_[pos_].text) {
                if (c == u' ') {
                    continue;
                }
                digits.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            }
            ++pos_;
        } else {
            digits = Word("hex digits");
        }
        if (digits.size() % 2 != 0 || digits.size() / 2 > ServerScript::kMaxEventBytes) {
            Fail("hex needs an even number of digits, at most 2046");
        }
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const int hi = platform::HexDigitValue(digits[i]);
            const int lo = platform::HexDigitValue(digits[i + 1]);
            if (hi < 0 || lo < 0) {
                Fail("\"" + digits + "\" is not hex");
            }
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        return bytes;
    }

    void ParsePayload(ScriptEvent* event, bool pattern) {
        const std::string kind = Word("a payload kind");
        if (kind == "bare") {
            event->eventClass = EventClass::Bare;
        } else if (kind == "tgevent") {
            event->eventClass = EventClass::Event;
        } else if (kind == "tgint" || kind == "int") {
            event->eventClass = kind == "int" ? EventClass::Int : EventClass::IntEvent;
            event->value = IntegerValue(INT32_MIN, UINT32_MAX, pattern, "a 32-bit integer");
        } else if (kind == "float") {
            event->eventClass = EventClass::Float;
            event->value = FloatValue(pattern);
        } else if (kind == "string") {
            event->eventClass = EventClass::String;
            if (PeekWord("null")) {
                ++pos_;
                event->value.isNull = true;
            } else {
                event->value = TextValue(pattern, true);
            }
        } else if (kind == "wstring") {
            event->eventClass = EventClass::WideString;
            event->value = TextValue(pattern, false);
        } else if (kind == "buffer") {
            event->eventClass = EventClass::Buffer;
            ParseBufferItems(event, pattern);
        } else {
            Fail("unknown payload kind \"" + kind + "\"");
        }
    }

    void ParseBufferItems(ScriptEvent* event, bool pattern) {
        while (PeekKind(Token::Word)) {
            const std::string name = tokens_[pos_].word;
            BufferItem item;
            if (name == "...") {
                if (!pattern) {
                    Fail("\"...\" belongs in a pattern, not in a send");
                }
                ++pos_;
                item.kind = BufferItem::Rest;
                event->items.push_back(std::move(item));
                if (PeekKind(Token::Word)) {
                    Fail("\"...\" must be the last field");
                }
                return;
            }
            ++pos_;
            if (name == "u8") {
                item.kind = BufferItem::U8;
                item.value = IntegerValue(0, 255, pattern, "a byte value (0 to 255)");
            } else if (name == "u16") {
                item.kind = BufferItem::U16;
                item.value = IntegerValue(0, 65535, pattern, "a 16-bit value (0 to 65535)");
            } else if (name == "i32") {
                item.kind = BufferItem::I32;
                item.value = IntegerValue(INT32_MIN, UINT32_MAX, pattern, "a 32-bit integer");
            } else if (name == "f32") {
                item.kind = BufferItem::F32;
                item.value = FloatValue(pattern);
            } else if (name == "wsz" || name == "wchars" || name == "tgstring") {
                item.kind = name == "wsz"      ? BufferItem::Wsz
                            : name == "wchars" ? BufferItem::Wchars
                                               : BufferItem::TGString;
                item.value = TextValue(pattern, false);
            } else if (name == "hex") {
                item.kind = BufferItem::Hex;
                item.bytes = HexBytes();
            } else {
                Fail("unknown buffer field \"" + name + "\"");
            }
            event->items.push_back(std::move(item));
        }
    }

    ScriptAction ParseAction() {
        ScriptAction action;
        if (PeekWord("after")) {
            ++pos_;
            action.afterMs = Milliseconds(1);
        }
        if (PeekWord("every")) {
            ++pos_;
            action.everyMs = Milliseconds(ServerScript::kMinPeriodMs);
        }
        const std::string verb = Word("an action (send, disconnect, clock, stop, ghost)");
        if (verb == "send") {
            action.kind = ScriptAction::Send;
            action.event.eventId = EventId();
            ParsePayload(&action.event, false);
            // The longest a send can become: every echo at its longest text.
            ScriptEvent longest = action.event;
            const auto widen = [](ScriptValue& v) {
                if (v.source == ScriptValue::Echo) {
                    v.source = ScriptValue::Literal;
                    v.text.assign(ServerScript::kMaxTextUnits, u'x');
                }
            };
            widen(longest.value);
            for (BufferItem& item : longest.items) {
                widen(item.value);
            }
            std::vector<std::uint8_t> bytes;
            if (!BuildEventBytes(longest, BuildContext{}, &bytes)) {
                Fail("the event can be longer than 1023 bytes");
            }
        } else if (verb == "disconnect") {
            action.kind = ScriptAction::Disconnect;
            const ScriptValue reason = TextValue(true, true);
            action.text.assign(reason.text.begin(), reason.text.end());
        } else if (verb == "clock") {
            action.kind = ScriptAction::Clock;
        } else if (verb == "stop") {
            action.kind = ScriptAction::Stop;
        } else if (verb == "ghost") {
            action.kind = ScriptAction::Ghost;
        } else {
            Fail("unknown action \"" + verb + "\"");
        }
        if (action.everyMs != 0 && action.kind != ScriptAction::Send) {
            Fail("\"every\" repeats a send only");
        }
        return action;
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

// --- Byte forms ---------------------------------------------------------------------------------

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
void PutF32(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}
void PutUnits(std::vector<std::uint8_t>& out, std::u16string_view text) {
    for (const char16_t c : text) {
        PutU16(out, c);
    }
}

std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint32_t IntegerOf(const ScriptValue& v, const BuildContext& context) {
    if (v.source == ScriptValue::Echo) {
        return static_cast<std::uint32_t>(context.echoValue);
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(v.number));
}
float FloatOf(const ScriptValue& v, const BuildContext& context) {
    return v.source == ScriptValue::Clock ? context.clockSeconds : static_cast<float>(v.number);
}
std::u16string_view TextOf(const ScriptValue& v, const BuildContext& context) {
    if (v.source == ScriptValue::Echo) {
        return std::u16string_view(context.echoText).substr(0, ServerScript::kMaxTextUnits);
    }
    return v.text;
}

void PutBufferItems(std::vector<std::uint8_t>& out, const std::vector<BufferItem>& items, const BuildContext& c) {
    for (const BufferItem& item : items) {
        switch (item.kind) {
            case BufferItem::U8:
                out.push_back(static_cast<std::uint8_t>(IntegerOf(item.value, c)));
                break;
            case BufferItem::U16:
                PutU16(out, IntegerOf(item.value, c) & 0xFFFF);
                break;
            case BufferItem::I32:
                PutU32(out, IntegerOf(item.value, c));
                break;
            case BufferItem::F32:
                PutF32(out, FloatOf(item.value, c));
                break;
            case BufferItem::Wsz:
                PutUnits(out, TextOf(item.value, c));
                PutU16(out, 0);
                break;
            case BufferItem::Wchars:
                PutUnits(out, TextOf(item.value, c));
                break;
            case BufferItem::TGString: {
                const std::u16string_view text = TextOf(item.value, c);
                PutU32(out, static_cast<std::uint32_t>(text.size()));
                PutUnits(out, text);
                break;
            }
            case BufferItem::Hex:
                out.insert(out.end(), item.bytes.begin(), item.bytes.end());
                break;
            case BufferItem::Rest:
                break;
        }
    }
}

// The payload of a byte form, split: for a buffer its content after the size; for the others the
// bytes after the id. False when the form is malformed.
struct SplitForm {
    EventClass eventClass = EventClass::Bare;
    std::uint32_t eventId = 0;
    std::span<const std::uint8_t> payload;
};

bool Split(std::span<const std::uint8_t> b, SplitForm* out) {
    if (b.size() < 5 || b[0] > static_cast<std::uint8_t>(EventClass::Float)) {
        return false;
    }
    out->eventClass = static_cast<EventClass>(b[0]);
    out->eventId = GetU32(b, 1);
    const std::span<const std::uint8_t> rest = b.subspan(5);
    switch (out->eventClass) {
        case EventClass::Event:
        case EventClass::Bare:
            out->payload = rest;
            return rest.empty();
        case EventClass::IntEvent:
        case EventClass::Int:
        case EventClass::Float:
            out->payload = rest;
            return rest.size() == 4;
        case EventClass::String: {
            if (rest.size() < 4) {
                return false;
            }
            const std::uint32_t n = GetU32(rest, 0);
            out->payload = rest;
            // A null string is a count of 0; a text ends in its NUL.
            return (n == 0 && rest.size() == 4) || (n >= 1 && rest.size() - 4 == n && rest[3 + n] == 0);
        }
        case EventClass::WideString: {
            if (rest.size() < 4) {
                return false;
            }
            const std::uint64_t n = GetU32(rest, 0);
            out->payload = rest;
            return rest.size() - 4 == n * 2;
        }
        case EventClass::Buffer: {
            if (rest.size() < 4) {
                return false;
            }
            const std::uint32_t n = GetU32(rest, 0);
            out->payload = rest.subspan(4);
            return rest.size() - 4 == n;
        }
    }
    return false;
}

std::u16string Units(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    return text;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string text;
    char digits[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

std::string FormatFloat(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// A buffer as wsz texts when it is one or more NUL-terminated, non-empty, printable texts.
bool FormatAsTexts(std::span<const std::uint8_t> content, std::string* out) {
    if (content.empty() || content.size() % 2 != 0) {
        return false;
    }
    const std::u16string units = Units(content);
    std::string text;
    std::size_t start = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0) {
            if (i == start || i - start > ServerScript::kMaxTextUnits) {
                return false;
            }
            text += " wsz " + QuoteText(std::u16string_view(units).substr(start, i - start));
            start = i + 1;
        } else if (units[i] < 0x20) {
            return false;
        }
    }
    if (start != units.size()) {
        return false;
    }
    *out = text;
    return true;
}

}  // namespace

// --- ServerScript -------------------------------------------------------------------------------

bool ServerScript::Parse(std::string_view text, ServerScript* out, std::string* error) {
    if (text.size() > kMaxScriptBytes) {
        *error = "the script is larger than 1 MiB";
        return false;
    }
    ServerScript script;
    std::size_t lineStart = 0;
    std::uint32_t lineNumber = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        ++lineNumber;
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        try {
            if (line.find('\0') != std::string_view::npos) {
                throw ParseError{"the line holds a NUL byte"};
            }
            std::vector<Token> tokens = Tokenize(line);
            if (!tokens.empty()) {
                if (script.rules_.size() >= kMaxRules) {
                    throw ParseError{"more than 4096 rules"};
                }
                ScriptRule rule = LineParser(std::move(tokens)).ParseRule();
                rule.line = lineNumber;
                script.rules_.push_back(std::move(rule));
            }
        } catch (const ParseError& e) {
            *error = "line " + std::to_string(lineNumber) + ": " + e.message;
            return false;
        }
        lineStart = lineEnd + 1;
    }
    *out = std::move(script);
    return true;
}

int ServerScript::FindRule(std::span<const std::uint8_t> eventBytes, std::size_t start) const {
    for (std::size_t i = start; i < rules_.size(); ++i) {
        if (rules_[i].trigger == ScriptRule::Message && MatchesPattern(rules_[i].pattern, eventBytes)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool BuildEventBytes(const ScriptEvent& event, const BuildContext& context, std::vector<std::uint8_t>* out) {
    std::vector<std::uint8_t> bytes;
    bytes.push_back(static_cast<std::uint8_t>(event.eventClass));
    PutU32(bytes, event.eventId);
    switch (event.eventClass) {
        case EventClass::Event:
        case EventClass::Bare:
            break;
        case EventClass::IntEvent:
        case EventClass::Int:
            PutU32(bytes, IntegerOf(event.value, context));
            break;
        case EventClass::Float:
            PutF32(bytes, FloatOf(event.value, context));
            break;
        case EventClass::String: {
            if (event.value.isNull) {
                PutU32(bytes, 0);
                break;
            }
            const std::u16string_view text = TextOf(event.value, context);
            std::string narrow;
            for (const char16_t c : text) {
                // An echoed text may hold what a narrow string cannot: those characters become '?'.
                narrow.push_back(c == 0 || c > 0xFF ? '?' : static_cast<char>(c));
            }
            PutU32(bytes, static_cast<std::uint32_t>(narrow.size() + 1));
            bytes.insert(bytes.end(), narrow.begin(), narrow.end());
            bytes.push_back(0);
            break;
        }
        case EventClass::WideString: {
            const std::u16string_view text = TextOf(event.value, context);
            PutU32(bytes, static_cast<std::uint32_t>(text.size()));
            PutUnits(bytes, text);
            break;
        }
        case EventClass::Buffer: {
            std::vector<std::uint8_t> content;
            PutBufferItems(content, event.items, context);
            PutU32(bytes, static_cast<std::uint32_t>(content.size()));
            bytes.insert(bytes.end(), content.begin(), content.end());
            break;
        }
    }
    if (bytes.size() > ServerScript::kMaxEventBytes) {
        return false;
    }
    *out = std::move(bytes);
    return true;
}

bool ReadEventId(std::span<const std::uint8_t> eventBytes, std::uint32_t* eventId) {
    if (eventBytes.size() < 5) {
        return false;
    }
    *eventId = GetU32(eventBytes, 1);
    return true;
}

bool MatchesPattern(const ScriptEvent& pattern, std::span<const std::uint8_t> eventBytes) {
    SplitForm received;
    if (!Split(eventBytes, &received) || received.eventId != pattern.eventId) {
        return false;
    }
    if (pattern.anyPayload) {
        return true;
    }
    if (received.eventClass != pattern.eventClass) {
        return false;
    }
    std::vector<std::uint8_t> expectedBytes;
    if (!BuildEventBytes(pattern, BuildContext{}, &expectedBytes)) {
        return false;
    }
    SplitForm expected;
    if (!Split(expectedBytes, &expected)) {
        return false;
    }
    const bool prefixOnly = !pattern.items.empty() && pattern.items.back().kind == BufferItem::Rest;
    if (prefixOnly) {
        return received.payload.size() >= expected.payload.size() &&
               std::equal(expected.payload.begin(), expected.payload.end(), received.payload.begin());
    }
    return std::equal(expected.payload.begin(), expected.payload.end(), received.payload.begin(),
                      received.payload.end());
}

BuildContext EchoOf(std::span<const std::uint8_t> eventBytes) {
    BuildContext context;
    SplitForm form;
    if (!Split(eventBytes, &form)) {
        return context;
    }
    switch (form.eventClass) {
        case EventClass::IntEvent:
        case EventClass::Int:
            context.echoValue = static_cast<std::int32_t>(GetU32(form.payload, 0));
            break;
        case EventClass::WideString:
            context.echoText = Units(form.payload.subspan(4));
            break;
        case EventClass::String:
            if (form.payload.size() > 5) {
                for (std::size_t i = 4; i + 1 < form.payload.size(); ++i) {
                    context.echoText.push_back(static_cast<char16_t>(form.payload[i]));
                }
            }
            break;
        default:
            break;
    }
    return context;
}

std::string QuoteText(std::u16string_view text) {
    std::string out = "\"";
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + "\"";
}

std::string FormatEvent(std::span<const std::uint8_t> eventBytes) {
    SplitForm form;
    char id[16];
    if (!Split(eventBytes, &form)) {
        return "malformed hex \"" + Hex(eventBytes) + "\"";
    }
    std::snprintf(id, sizeof id, "0x%x ", form.eventId);
    std::string text = id;
    switch (form.eventClass) {
        case EventClass::Event:
            return text + "tgevent";
        case EventClass::Bare:
            return text + "bare";
        case EventClass::IntEvent:
        case EventClass::Int:
            return text + (form.eventClass == EventClass::Int ? "int " : "tgint ") +
                   std::to_string(static_cast<std::int32_t>(GetU32(form.payload, 0)));
        case EventClass::Float: {
            float value = 0.0f;
            const std::uint32_t bits = GetU32(form.payload, 0);
            std::memcpy(&value, &bits, 4);
            return text + "float " + FormatFloat(value);
        }
        case EventClass::String: {
            if (form.payload.size() == 4) {
                return text + "string null";
            }
            std::u16string units;
            for (std::size_t i = 4; i + 1 < form.payload.size(); ++i) {
                units.push_back(static_cast<char16_t>(form.payload[i]));
            }
            return text + "string " + QuoteText(units);
        }
        case EventClass::WideString:
            return text + "wstring " + QuoteText(Units(form.payload.subspan(4)));
        case EventClass::Buffer: {
            std::string texts;
            if (FormatAsTexts(form.payload, &texts)) {
                return text + "buffer" + texts;
            }
            return text + "buffer" + (form.payload.empty() ? "" : " hex \"" + Hex(form.payload) + "\"");
        }
    }
    return text;
}

}  // namespace gameserver
