#pragma once
// The test game server's script table: "when the client sends X, answer Y". A script is text, one
// rule a line; docs/test-server.md gives the grammar. This file holds the script's records and the
// table; the work is done apart: the tokenizer and parser (ScriptTokenizer, ScriptParser) make the
// rules, ScriptEventBytes builds the byte form of the events it sends (class index byte, 32-bit
// event id, payload, all little-endian), ScriptMatcher matches the byte form of received events
// against the rules' patterns and ScriptPrinter prints a received event in the script's own
// payload syntax for the server's record. It knows bytes only, never a connection.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

// The class index bytes of the network event class table.
enum class EventClass : std::uint8_t {
    Event = 0,       // "tgevent": no payload
    IntEvent = 1,    // "tgint": 32-bit value
    Bare = 2,        // "bare": no payload
    String = 3,      // "string": narrow text with its NUL, or null
    WideString = 4,  // "wstring": count and UTF-16 characters
    Buffer = 5,      // "buffer": size and bytes
    Int = 6,         // "int": 32-bit value
    Float = 7,       // "float": 32-bit IEEE value
};

// A value written in a script: a literal, or one filled in when the event is built.
struct ScriptValue {
    enum Source : std::uint8_t {
        Literal = 0,
        Clock = 1,  // the client's game clock in seconds (numbers only)
        Echo = 2,   // from the message that fired the rule: its text, or its integer value
    };
    Source source = Literal;
    double number = 0.0;  // numbers; integers are held exactly (they fit in 53 bits)
    std::u16string text;  // texts
    bool isNull = false;  // "string null"
};

// One field of a buffer payload.
struct BufferItem {
    enum Kind : std::uint8_t {
        U8 = 0,        // 1 byte
        U16 = 1,       // 2 bytes
        I32 = 2,       // 4 bytes (signed or unsigned)
        F32 = 3,       // 4-byte float
        Wsz = 4,       // UTF-16 characters and a 16-bit NUL
        Wchars = 5,    // UTF-16 characters, nothing else
        TGString = 6,  // 32-bit count, then the UTF-16 characters
        Hex = 7,       // raw bytes
        Rest = 8,      // patterns only, last: any further bytes
    };
    Kind kind = U8;
    ScriptValue value;
    std::vector<std::uint8_t> bytes;  // Hex
};

// An event as a script writes it: class, id and payload.
struct ScriptEvent {
    std::uint32_t eventId = 0;
    EventClass eventClass = EventClass::Bare;
    bool anyPayload = false;  // patterns only: the id alone decides
    ScriptValue value;        // tgint, int, float, string, wstring
    std::vector<BufferItem> items;
};

struct ScriptAction {
    enum Kind : std::uint8_t {
        Send = 0,        // event
        Disconnect = 1,  // text: the reason the client is told
        Clock = 2,       // starts the client's game clock at 0
        Stop = 3,        // cancels the client's repeating and delayed actions
        Ghost = 4,       // ghosts the server's partner player record to the client
        Partner = 5,     // sets the partner record's two axes and its fire switch
    };
    Kind kind = Send;
    std::uint32_t afterMs = 0;  // delay before the (first) run; 0 runs at once
    std::uint32_t everyMs = 0;  // repeat period; 0 runs once
    ScriptEvent event;
    std::string text;    // Disconnect, UTF-8
    float axisX = 0.0f;  // Partner: -1..1
    float axisY = 0.0f;
    bool fire = false;
};

struct ScriptRule {
    enum Trigger : std::uint8_t { Established = 0, Message = 1 };
    Trigger trigger = Message;
    bool once = false;  // fires at most once per client
    ScriptEvent pattern;
    std::vector<ScriptAction> actions;
    std::uint32_t line = 0;
};

// What an event built from a script may draw on.
struct BuildContext {
    float clockSeconds = 0.0f;
    std::u16string echoText;
    std::int32_t echoValue = 0;
};

class ServerScript {
public:
    // Bounds that keep a script small and its server well-behaved.
    static constexpr std::size_t kMaxScriptBytes = 1u << 20;
    static constexpr std::size_t kMaxRules = 4096;
    static constexpr std::size_t kMaxActionsPerRule = 64;
    static constexpr std::size_t kMaxTextUnits = 255;
    static constexpr std::uint32_t kMaxDelayMs = 3600000;
    static constexpr std::uint32_t kMinPeriodMs = 10;
    // The largest event byte form a game connection carries.
    static constexpr std::size_t kMaxEventBytes = 1023;

    // Parses the whole text. False with "line N: reason" when any line is malformed (nothing is
    // kept then), the text is over 1 MiB, or a limit above is passed. An event id is a number or
    // a message name (ScriptEventNames).
    static bool Parse(std::string_view text, ServerScript* out, std::string* error);
    // The built-in script: the front-end road of docs/test-server.md.
    static const char* DefaultText();
    // The hostile built-in script: a game of malformed and hostile world messages.
    static const char* HostileText();

    const std::vector<ScriptRule>& Rules() const { return rules_; }

    // The first rule, from `start` on, that fires for a received event's byte form (its trigger
    // is Message and its pattern matches the bytes); -1 when none.
    int FindRule(std::span<const std::uint8_t> eventBytes, std::size_t start = 0) const;

private:
    std::vector<ScriptRule> rules_;
};

}  // namespace gameserver
