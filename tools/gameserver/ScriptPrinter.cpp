/*
 * Turns the byte form of a received event back into script syntax. FormatEvent has SplitEventBytes
 * split the bytes into id, class and payload, then picks a printer by class. Integers and floats
 * read their 32-bit value, strings drop their 4-byte count, and buffers try FormatAsTexts before
 * falling back to Hex. QuoteText writes every text with the escapes the tokenizer reads.
 */
#include "tools/gameserver/ScriptPrinter.h"

#include <cstdio>
#include <cstring>

#include "tools/gameserver/ScriptEventBytes.h"

namespace gameserver {

namespace {

// Two lowercase hex digits per byte with no separators: the bytes 0x0a, 0xff give "0aff".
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
    // %.9g gives nine significant digits, enough for any float to read back as the same value.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// A buffer as wsz texts when it is one or more NUL-terminated, non-empty, printable texts.
bool FormatAsTexts(std::span<const std::uint8_t> content, std::string* out) {
    // Each text is made of whole 16-bit units, so an odd byte count cannot be texts. An empty
    // buffer fails here and prints as a bare "buffer".
    if (content.empty() || content.size() % 2 != 0) {
        return false;
    }
    const std::u16string units = ReadUnits(content);
    std::string text;
    std::size_t start = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0) {
            // A NUL right after the previous one (an empty text), or a text over kMaxTextUnits,
            // sends the buffer to hex.
            if (i == start || i - start > ServerScript::kMaxTextUnits) {
                return false;
            }
            text += " wsz " + QuoteText(std::u16string_view(units).substr(start, i - start));
            start = i + 1;
        } else if (units[i] < 0x20) {
            return false;
        }
    }
    // Rejects units left with no NUL after them: units a,b,0,c fail, while a,b,0,c,0 print wsz
    // "ab" wsz "c".
    if (start != units.size()) {
        return false;
    }
    *out = text;
    return true;
}

// The narrow text of a string payload (its count, the bytes and the NUL), one unit a byte.
std::u16string NarrowUnits(std::span<const std::uint8_t> payload) {
    std::u16string units;
    // Starts past the 4-byte count and stops before the last byte, the NUL. A 7-byte payload of
    // count,'h','i',0 gives "hi".
    for (std::size_t i = 4; i + 1 < payload.size(); ++i) {
        units.push_back(static_cast<char16_t>(payload[i]));
    }
    return units;
}

}  // namespace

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
    EventForm form;
    if (!SplitEventBytes(eventBytes, &form)) {
        return "malformed hex \"" + Hex(eventBytes) + "\"";
    }
    char id[16];
    std::snprintf(id, sizeof id, "0x%x ", form.eventId);
    const std::string text = id;
    switch (form.eventClass) {
        case EventClass::Event:
            return text + "tgevent";
        case EventClass::Bare:
            return text + "bare";
        case EventClass::IntEvent:
        case EventClass::Int:
            // Both integer classes print the same 32 bits as a signed value.
            return text + (form.eventClass == EventClass::Int ? "int " : "tgint ") +
                   std::to_string(static_cast<std::int32_t>(ReadU32(form.payload, 0)));
        case EventClass::Float: {
            float value = 0.0f;
            const std::uint32_t bits = ReadU32(form.payload, 0);
            std::memcpy(&value, &bits, 4);
            return text + "float " + FormatFloat(value);
        }
        case EventClass::String:
            // A payload that holds only the count is the null string.
            return text + (form.payload.size() == 4 ? "string null" : "string " + QuoteText(NarrowUnits(form.payload)));
        case EventClass::WideString:
            return text + "wstring " + QuoteText(ReadUnits(form.payload.subspan(4)));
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
