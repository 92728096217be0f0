/*
 * Parses one rule's tokens into a ScriptRule by recursive descent: "on" or "once", a trigger
 * (established, or an event id with a payload pattern), a colon, then actions separated by
 * semicolons. Each helper returns false after storing one message in error_ through Fail, and
 * every caller stops at the first false, so the message names the first problem. pos_ advances
 * only over consumed tokens, and the Peek helpers look without moving. Patterns take literals
 * only; sends may use echo and clock and are checked against the longest echo they could carry.
 */
#include "tools/gameserver/ScriptParser.h"

#include <charconv>

#include "platform/AsciiCase.h"
#include "tools/gameserver/ScriptEventBytes.h"
#include "tools/gameserver/ScriptEventNames.h"

namespace gameserver {

namespace {

// Used only in error text; a quoted token is named by its kind, not its content.
std::string Describe(const ScriptToken& token) {
    switch (token.kind) {
        case ScriptToken::Colon:
            return ":";
        case ScriptToken::Semicolon:
            return ";";
        case ScriptToken::Quoted:
            return "quoted text";
        default:
            return token.word;
    }
}

// A whole integer word: decimal with an optional sign, or 0x hex.
bool ParseIntegerWord(const std::string& word, std::int64_t* out) {
    // "-0x10" gives -16 and "+5" gives 5. "0x" alone is read as decimal and fails at the 'x', and
    // a lone sign fails on the empty rest. from_chars takes no sign, so "--5" fails.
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
    // The 2^40 cap keeps the negation far inside int64 and still covers every event id up to
    // 0xffffffff.
    if (result.ec != std::errc() || result.ptr != end || magnitude > (std::uint64_t{1} << 40)) {
        return false;
    }
    *out = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

bool ScriptParser::ParseRule(ScriptRule* rule) {
    std::string head;
    if (!Word("a rule starts with \"on\" or \"once\"", &head)) {
        return false;
    }
    if (head == "once") {
        rule->once = true;
    } else if (head != "on") {
        return Fail("a rule starts with \"on\" or \"once\", not \"" + head + "\"");
    }
    // An established rule has no pattern; for any other trigger, a colon or "any" right after the
    // id means any payload.
    if (PeekWord("established")) {
        ++pos_;
        rule->trigger = ScriptRule::Established;
    } else {
        rule->trigger = ScriptRule::Message;
        if (!EventId(&rule->pattern.eventId)) {
            return false;
        }
        // The colon is only peeked at here; the Expect below consumes it.
        if (PeekKind(ScriptToken::Colon)) {
            rule->pattern.anyPayload = true;
        } else if (PeekWord("any")) {
            ++pos_;
            rule->pattern.anyPayload = true;
        } else if (!Payload(&rule->pattern, true)) {
            return false;
        }
    }
    if (!Expect(ScriptToken::Colon, "\":\" after the trigger")) {
        return false;
    }
    // A rule has at least one action; the count is checked before each action, so the limit holds
    // exactly.
    do {
        if (rule->actions.size() >= ServerScript::kMaxActionsPerRule) {
            return Fail("more than 64 actions in one rule");
        }
        ScriptAction action;
        if (!Action(&action)) {
            return false;
        }
        rule->actions.push_back(std::move(action));
    } while (Accept(ScriptToken::Semicolon));
    // Leftover tokens fail the rule; two actions without a semicolon between them end up here.
    if (pos_ != tokens_.size()) {
        return Fail("unexpected \"" + Describe(tokens_[pos_]) + "\" after the actions");
    }
    return true;
}

// Always false, so callers can write "return Fail(...)".
bool ScriptParser::Fail(std::string reason) {
    error_ = std::move(reason);
    return false;
}

bool ScriptParser::PeekKind(ScriptToken::Kind kind) const {
    return pos_ < tokens_.size() && tokens_[pos_].kind == kind;
}

bool ScriptParser::PeekWord(const char* word) const {
    return PeekKind(ScriptToken::Word) && tokens_[pos_].word == word;
}

bool ScriptParser::Accept(ScriptToken::Kind kind) {
    if (PeekKind(kind)) {
        ++pos_;
        return true;
    }
    return false;
}

bool ScriptParser::Expect(ScriptToken::Kind kind, const char* what) {
    return Accept(kind) || Fail(std::string("expected ") + what);
}

bool ScriptParser::Word(const char* what, std::string* word) {
    if (!PeekKind(ScriptToken::Word)) {
        return Fail(std::string("expected ") + what);
    }
    *word = tokens_[pos_++].word;
    return true;
}

// The word is consumed even when its value is rejected, and the error quotes it.
bool ScriptParser::Integer(std::int64_t minimum, std::int64_t maximum, const char* what, std::int64_t* value) {
    std::string word;
    if (!Word(what, &word)) {
        return false;
    }
    if (!ParseIntegerWord(word, value) || *value < minimum || *value > maximum) {
        return Fail(std::string("\"") + word + "\" is not " + what);
    }
    return true;
}

// Names are tried first; any other word must be a number from 0 to 0xffffffff.
bool ScriptParser::EventId(std::uint32_t* eventId) {
    // A message's name, or its number.
    if (PeekKind(ScriptToken::Word) && FindEventName(tokens_[pos_].word, eventId)) {
        ++pos_;
        return true;
    }
    std::int64_t value = 0;
    if (!Integer(0, 0xFFFFFFFFll, "an event id (a message name, or 0 to 0xffffffff)", &value)) {
        return false;
    }
    *eventId = static_cast<std::uint32_t>(value);
    return true;
}

// Called with 1 for "after" and kMinPeriodMs for "every"; the minimum also picks which message
// text is shown.
bool ScriptParser::Milliseconds(std::uint32_t minimum, std::uint32_t* value) {
    std::int64_t number = 0;
    const char* what =
        minimum > 1 ? "a period in milliseconds (10 to 3600000)" : "a delay in milliseconds (1 to 3600000)";
    if (!Integer(minimum, ServerScript::kMaxDelayMs, what, &number)) {
        return false;
    }
    *value = static_cast<std::uint32_t>(number);
    return true;
}

// Outside patterns "echo" is taken; inside one, "echo" reaches Integer and fails as a non-number.
// Every 32-bit value is exact in the double.
bool ScriptParser::IntegerValue(std::int64_t minimum, std::int64_t maximum, bool pattern, const char* what,
                                ScriptValue* value) {
    if (!pattern && PeekWord("echo")) {
        ++pos_;
        value->source = ScriptValue::Echo;
        return true;
    }
    std::int64_t number = 0;
    if (!Integer(minimum, maximum, what, &number)) {
        return false;
    }
    value->number = static_cast<double>(number);
    return true;
}

// Outside patterns "clock" is taken. from_chars accepts "nan", "inf", "-inf" and "1e30", which the
// hostile script uses, but rejects a leading '+' and values beyond float's range.
bool ScriptParser::FloatValue(bool pattern, ScriptValue* value) {
    if (!pattern && PeekWord("clock")) {
        ++pos_;
        value->source = ScriptValue::Clock;
        return true;
    }
    std::string word;
    if (!Word("a number", &word)) {
        return false;
    }
    float number = 0.0f;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), number);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size()) {
        return Fail("\"" + word + "\" is not a number");
    }
    value->number = number;
    return true;
}

// The length counts UTF-16 units. Narrow texts (string payloads and disconnect reasons) refuse NUL
// and units above 0xFF, so each unit fits in one byte when built.
bool ScriptParser::TextValue(bool pattern, bool narrow, ScriptValue* value) {
    if (!pattern && PeekWord("echo")) {
        ++pos_;
        value->source = ScriptValue::Echo;
        return true;
    }
    if (!PeekKind(ScriptToken::Quoted)) {
        return Fail("expected a quoted text");
    }
    value->text = tokens_[pos_++].text;
    if (value->text.size() > ServerScript::kMaxTextUnits) {
        return Fail("a text is longer than 255 characters");
    }
    if (narrow) {
        for (const char16_t c : value->text) {
            if (c == 0 || c > 0xFF) {
                return Fail("a narrow string takes characters 1 to 255 only");
            }
        }
    }
    return true;
}

// The quoted form may contain spaces, so "0a ff" gives 0x0A and 0xFF. A non-ASCII unit becomes
// '?', which then fails the digit check.
bool ScriptParser::HexBytes(std::vector<std::uint8_t>* bytes) {
    std::string digits;
    if (PeekKind(ScriptToken::Quoted)) {
        for (const char16_t c : tokens_[pos_].text) {
            if (c != u' ') {
                digits.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            }
        }
        ++pos_;
    } else if (!Word("hex digits", &digits)) {
        return false;
    }
    if (digits.size() % 2 != 0 || digits.size() / 2 > ServerScript::kMaxEventBytes) {
        return Fail("hex needs an even number of digits, at most 2046");
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = platform::HexDigitValue(digits[i]);
        const int lo = platform::HexDigitValue(digits[i + 1]);
        if (hi < 0 || lo < 0) {
            return Fail("\"" + digits + "\" is not hex");
        }
        bytes->push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

// The payload kind picks the class and then reads its value; an unknown kind fails with its name.
bool ScriptParser::Payload(ScriptEvent* event, bool pattern) {
    std::string kind;
    if (!Word("a payload kind", &kind)) {
        return false;
    }
    if (kind == "bare") {
        event->eventClass = EventClass::Bare;
        return true;
    }
    if (kind == "tgevent") {
        event->eventClass = EventClass::Event;
        return true;
    }
    // int and tgint differ only in class. The range INT32_MIN..UINT32_MAX lets -1 and 4294967295
    // both be written, and both build the same bits.
    if (kind == "tgint" || kind == "int") {
        event->eventClass = kind == "int" ? EventClass::Int : EventClass::IntEvent;
        return IntegerValue(INT32_MIN, UINT32_MAX, pattern, "a 32-bit integer", &event->value);
    }
    if (kind == "float") {
        event->eventClass = EventClass::Float;
        return FloatValue(pattern, &event->value);
    }
    if (kind == "string") {
        event->eventClass = EventClass::String;
        // "null" sets isNull, which builds a count of 0 with no text.
        if (PeekWord("null")) {
            ++pos_;
            event->value.isNull = true;
            return true;
        }
        return TextValue(pattern, true, &event->value);
    }
    if (kind == "wstring") {
        event->eventClass = EventClass::WideString;
        return TextValue(pattern, false, &event->value);
    }
    if (kind == "buffer") {
        event->eventClass = EventClass::Buffer;
        return BufferItems(event, pattern);
    }
    return Fail("unknown payload kind \"" + kind + "\"");
}

// Fields are read while the next token is a word, so a semicolon, a colon or the end stops the
// list.
bool ScriptParser::BufferItems(ScriptEvent* event, bool pattern) {
    while (PeekKind(ScriptToken::Word)) {
        const std::string name = tokens_[pos_].word;
        BufferItem item;
        if (name == "...") {
            if (!pattern) {
                return Fail("\"...\" belongs in a pattern, not in a send");
            }
            ++pos_;
            item.kind = BufferItem::Rest;
            event->items.push_back(std::move(item));
            // After "..." any further word fails; the list must end there.
            return !PeekKind(ScriptToken::Word) || Fail("\"...\" must be the last field");
        }
        ++pos_;
        bool read = false;
        if (name == "u8") {
            item.kind = BufferItem::U8;
            read = IntegerValue(0, 255, pattern, "a byte value (0 to 255)", &item.value);
        } else if (name == "u16") {
            item.kind = BufferItem::U16;
            read = IntegerValue(0, 65535, pattern, "a 16-bit value (0 to 65535)", &item.value);
        } else if (name == "i32") {
            item.kind = BufferItem::I32;
            read = IntegerValue(INT32_MIN, UINT32_MAX, pattern, "a 32-bit integer", &item.value);
        } else if (name == "f32") {
            item.kind = BufferItem::F32;
            read = FloatValue(pattern, &item.value);
        } else if (name == "wsz" || name == "wchars" || name == "tgstring") {
            item.kind = name == "wsz" ? BufferItem::Wsz : name == "wchars" ? BufferItem::Wchars : BufferItem::TGString;
            read = TextValue(pattern, false, &item.value);
        } else if (name == "hex") {
            item.kind = BufferItem::Hex;
            read = HexBytes(&item.bytes);
        } else {
            return Fail("unknown buffer field \"" + name + "\"");
        }
        if (!read) {
            return false;
        }
        event->items.push_back(std::move(item));
    }
    return true;
}

// Every echo is replaced by kMaxTextUnits 'x' units and the event is built. An integer echo keeps
// its fixed width because a literal's number is used, and TextOf cuts real echoes to the same
// length, so this build is the worst case.
bool ScriptParser::FitsWithLongestEcho(const ScriptEvent& event) {
    ScriptEvent longest = event;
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
    return BuildEventBytes(longest, BuildContext{}, &bytes) || Fail("the event can be longer than 1023 bytes");
}

// Read with pattern set so "clock" is refused; the negated range test also rejects NaN.
bool ScriptParser::Axis(float* value) {
    ScriptValue number;
    if (!FloatValue(true, &number)) {
        return false;
    }
    if (!(number.number >= -1.0 && number.number <= 1.0)) {
        return Fail("a partner axis is a number from -1 to 1");
    }
    *value = static_cast<float>(number.number);
    return true;
}

// "after" must come before "every": "every 1000 after 500 send" fails because "after" is then read
// as the verb.
bool ScriptParser::Action(ScriptAction* action) {
    if (PeekWord("after")) {
        ++pos_;
        if (!Milliseconds(1, &action->afterMs)) {
            return false;
        }
    }
    if (PeekWord("every")) {
        ++pos_;
        if (!Milliseconds(ServerScript::kMinPeriodMs, &action->everyMs)) {
            return false;
        }
    }
    std::string verb;
    if (!Word("an action (send, disconnect, clock, stop, ghost, partner)", &verb)) {
        return false;
    }
    if (verb == "send") {
        action->kind = ScriptAction::Send;
        if (!EventId(&action->event.eventId) || !Payload(&action->event, false) ||
            !FitsWithLongestEcho(action->event)) {
            return false;
        }
    } else if (verb == "disconnect") {
        action->kind = ScriptAction::Disconnect;
        ScriptValue reason;
        // Passing pattern as true refuses "echo", so a reason is always literal narrow text, and
        // each unit fits in a char when copied.
        if (!TextValue(true, true, &reason)) {
            return false;
        }
        action->text.assign(reason.text.begin(), reason.text.end());
    } else if (verb == "clock") {
        action->kind = ScriptAction::Clock;
    } else if (verb == "stop") {
        action->kind = ScriptAction::Stop;
    } else if (verb == "ghost") {
        action->kind = ScriptAction::Ghost;
    } else if (verb == "partner") {
        action->kind = ScriptAction::Partner;
        if (!Axis(&action->axisX) || !Axis(&action->axisY)) {
            return false;
        }
        if (PeekWord("fire")) {
            ++pos_;
            action->fire = true;
        }
    } else {
        return Fail("unknown action \"" + verb + "\"");
    }
    // Checked once the kind is known, so "every" on any other verb fails after the verb's own
    // arguments have been read.
    if (action->everyMs != 0 && action->kind != ScriptAction::Send && action->kind != ScriptAction::Partner) {
        return Fail("\"every\" repeats a send or a partner step only");
    }
    return true;
}

}  // namespace gameserver
