/*
 * Converts script events to and from one byte form: a class byte, a little-endian 32-bit event id,
 * then a payload laid out by class. BuildEventBytes writes that form for a send or a pattern,
 * drawing echoed and clock values from a BuildContext through IntegerOf, FloatOf and TextOf, and
 * refuses anything longer than ServerScript::kMaxEventBytes. SplitEventBytes checks received bytes
 * against their own counts and returns a payload span that points into the caller's bytes, so
 * those bytes must outlive the EventForm. EchoOf splits a received event and copies its int or
 * text into a fresh BuildContext for the answer's build.
 */
#include "tools/gameserver/ScriptEventBytes.h"

#include <cstring>
#include <string>

namespace gameserver {

namespace {

// Low byte first; the casts keep only the low 16 bits, so a wider v loses its upper bits.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Little-endian by halves: 0x01020304 is written as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
// Writes the float's bit pattern unchanged, so NaN and infinities from the script reach the wire
// as they are; memcpy copies the bits without reading the float through an integer type.
void PutF32(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}
// Two bytes per UTF-16 unit, low byte first; no count and no terminator are written here.
void PutUnits(std::vector<std::uint8_t>& out, std::u16string_view text) {
    for (const char16_t c : text) {
        PutU16(out, c);
    }
}

// An echo takes the received int; a literal goes double to int64 and then wraps into 32 bits, so
// -1 and 4294967295 both become FF FF FF FF.
std::uint32_t IntegerOf(const ScriptValue& v, const BuildContext& context) {
    if (v.source == ScriptValue::Echo) {
        return static_cast<std::uint32_t>(context.echoValue);
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(v.number));
}
// Only a Clock value reads the context; any other source uses the stored number narrowed to float.
float FloatOf(const ScriptValue& v, const BuildContext& context) {
    return v.source == ScriptValue::Clock ? context.clockSeconds : static_cast<float>(v.number);
}
// An echoed text is cut to kMaxTextUnits units, the same worst case that FitsWithLongestEcho sized
// the send for, so an echo can never push a built event past the limit.
std::u16string_view TextOf(const ScriptValue& v, const BuildContext& context) {
    if (v.source == ScriptValue::Echo) {
        return std::u16string_view(context.echoText).substr(0, ServerScript::kMaxTextUnits);
    }
    return v.text;
}

// Widths per item: U8 keeps the low byte, U16 the low 16 bits, I32 and F32 four bytes. Wsz adds a
// zero unit and Wchars adds nothing. TGString puts a 32-bit unit count first, so "Bolt" gives 04
// 00 00 00 and then 8 bytes. Hex bytes go in verbatim. Rest writes nothing, so a pattern's bytes
// are only its fixed prefix.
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

// A null string is a lone count of 0; otherwise the count includes the NUL, so "ab" becomes 03 00
// 00 00 61 62 00, the shape SplitEventBytes accepts.
void PutNarrow(std::vector<std::uint8_t>& out, const ScriptValue& value, const BuildContext& context) {
    if (value.isNull) {
        PutU32(out, 0);
        return;
    }
    std::string narrow;
    for (const char16_t c : TextOf(value, context)) {
        // An echoed text may hold what a narrow string cannot: those characters become '?'.
        narrow.push_back(c == 0 || c > 0xFF ? '?' : static_cast<char>(c));
    }
    PutU32(out, static_cast<std::uint32_t>(narrow.size() + 1));
    out.insert(out.end(), narrow.begin(), narrow.end());
    out.push_back(0);
}

}  // namespace

// No bounds check: the caller must make sure that at + 3 is inside the span.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Reads pairs while both bytes exist, so 5 bytes give 2 units.
std::u16string ReadUnits(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    return text;
}

// Built into a local vector so that *out stays untouched when the size check fails.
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
        case EventClass::String:
            PutNarrow(bytes, event.value, context);
            break;
        case EventClass::WideString: {
            const std::u16string_view text = TextOf(event.value, context);
            PutU32(bytes, static_cast<std::uint32_t>(text.size()));
            PutUnits(bytes, text);
            break;
        }
        // The content is built first because its size must come before it; "buffer u8 1 f32 0"
        // gives a count of 5 followed by 5 content bytes.
        case EventClass::Buffer: {
            std::vector<std::uint8_t> content;
            PutBufferItems(content, event.items, context);
            PutU32(bytes, static_cast<std::uint32_t>(content.size()));
            bytes.insert(bytes.end(), content.begin(), content.end());
            break;
        }
    }
    // The limit covers the class byte and the id as well, so a buffer's content may be at most
    // kMaxEventBytes minus 9 bytes.
    if (bytes.size() > ServerScript::kMaxEventBytes) {
        return false;
    }
    *out = std::move(bytes);
    return true;
}

// Five bytes is the class byte plus the id; a class value above Float is taken as unknown.
bool SplitEventBytes(std::span<const std::uint8_t> b, EventForm* out) {
    if (b.size() < 5 || b[0] > static_cast<std::uint8_t>(EventClass::Float)) {
        return false;
    }
    out->eventClass = static_cast<EventClass>(b[0]);
    out->eventId = ReadU32(b, 1);
    const std::span<const std::uint8_t> rest = b.subspan(5);
    switch (out->eventClass) {
        case EventClass::Event:
        case EventClass::Bare:
            out->payload = rest;
            // Event and Bare carry nothing, so any trailing byte makes the form invalid.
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
            // For "ab" the rest is 03 00 00 00 61 62 00: n is 3, the 3 bytes after the count match
            // it, and rest[6] is the NUL. The payload keeps the count.
            const std::uint32_t n = ReadU32(rest, 0);
            out->payload = rest;
            // A null string is a count of 0; a text ends in its NUL.
            return (n == 0 && rest.size() == 4) || (n >= 1 && rest.size() - 4 == n && rest[3 + n] == 0);
        }
        case EventClass::WideString: {
            if (rest.size() < 4) {
                return false;
            }
            // Widened to 64 bits so that n * 2 cannot wrap for counts near 2^32 and fake a match.
            const std::uint64_t n = ReadU32(rest, 0);
            out->payload = rest;
            return rest.size() - 4 == n * 2;
        }
        case EventClass::Buffer: {
            if (rest.size() < 4) {
                return false;
            }
            const std::uint32_t n = ReadU32(rest, 0);
            // Unlike String and WideString, a buffer's payload starts after its count, which lets
            // the matcher compare content only.
            out->payload = rest.subspan(4);
            return rest.size() - 4 == n;
        }
    }
    return false;
}

// Checks the length only; the class byte is not validated.
bool ReadEventId(std::span<const std::uint8_t> eventBytes, std::uint32_t* eventId) {
    if (eventBytes.size() < 5) {
        return false;
    }
    *eventId = ReadU32(eventBytes, 1);
    return true;
}

// Bytes that fail to split give an empty context, so an echo then sends 0 or an empty text.
BuildContext EchoOf(std::span<const std::uint8_t> eventBytes) {
    BuildContext context;
    EventForm form;
    if (!SplitEventBytes(eventBytes, &form)) {
        return context;
    }
    switch (form.eventClass) {
        case EventClass::IntEvent:
        case EventClass::Int:
            context.echoValue = static_cast<std::int32_t>(ReadU32(form.payload, 0));
            break;
        case EventClass::WideString:
            context.echoText = ReadUnits(form.payload.subspan(4));
            break;
        case EventClass::String:
            // The payload still starts with the count; more than 5 bytes means at least one
            // character before the NUL, so a null string or "" leaves echoText empty. Each byte is
            // widened to one unit, and the final NUL is left out.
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

}  // namespace gameserver
