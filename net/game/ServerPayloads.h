#pragma once
// What each server message carries, decoded once from its event into typed values for its
// handler. Read answers false when the event is not of a class the message comes in, or when its
// payload is short, malformed or outside the ranges written here: a message is taken whole or not
// at all, so nothing acts on half of it. A payload read from a buffer refers to nothing of the
// event once Read has returned, except WorldMessage, which lives only as long as its event.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/text/TGString.h"

class TGEvent;

// The event classes a message may arrive in, as bits: one per game connection event kind and one
// for the framework's own integer event.
namespace EventKind {
enum : std::uint32_t {
    kBare = 1u << 0,           // GameConnectionEvent: no payload
    kString = 1u << 1,         // GameConnectionStringEvent: narrow text
    kText = 1u << 2,           // GameConnectionTGStringEvent: wide text
    kBuffer = 1u << 3,         // GameConnectionBufferEvent: bytes
    kInt = 1u << 4,            // GameConnectionIntEvent
    kFloat = 1u << 5,          // GameConnectionFloatEvent
    kAnyGame = 0x3Fu,          // any of the six game connection kinds
    kFrameworkInt = 1u << 31,  // TGIntEvent
};
// The bit of the event's class; 0 for a class no message comes in.
std::uint32_t Of(const TGEvent& event);
}  // namespace EventKind

// A bare event (no payload).
struct NoPayload {
    static constexpr std::uint32_t kKinds = EventKind::kBare;
    static bool Read(const TGEvent& event, NoPayload& out);
};

// Any of the game connection kinds; the payload is not read.
struct AnyPayload {
    static constexpr std::uint32_t kKinds = EventKind::kAnyGame;
    static bool Read(const TGEvent& event, AnyPayload& out);
};

// The connection's reason text (null when it gave none).
struct ReasonText {
    static constexpr std::uint32_t kKinds = EventKind::kString;
    static bool Read(const TGEvent& event, ReasonText& out);
    const char* text = nullptr;  // the event's own text: valid while it is being handled
};

struct IntValue {
    static constexpr std::uint32_t kKinds = EventKind::kInt;
    static bool Read(const TGEvent& event, IntValue& out);
    std::int32_t value = 0;
};

// A player's name (an invitation's sender).
struct PlayerName {
    static constexpr std::uint32_t kKinds = EventKind::kText;
    static bool Read(const TGEvent& event, PlayerName& out);
    TGString name;
};

// A request for a callsign (any game kind but a buffer), or, in a buffer, the refusal of the one
// sent with three texts: the refused callsign and two suggestions.
struct CallsignRequest {
    static constexpr std::uint32_t kKinds = EventKind::kAnyGame;
    static bool Read(const TGEvent& event, CallsignRequest& out);
    bool refused = false;
    std::array<TGString, 3> texts;
};

// The int form starts ghosting when its value is -1 (other values do nothing). The buffer form: a
// byte partnered (0 or 1), then when it is 1 the partner's craft (0..5) and name.
struct GameStart {
    static constexpr std::uint32_t kKinds = EventKind::kInt | EventKind::kBuffer;
    static bool Read(const TGEvent& event, GameStart& out);
    bool startsGhosting = false;  // the int form
    bool isStart = false;         // the buffer form
    bool partnered = false;
    std::int32_t partnerCraft = 0;
    TGString partnerName;
};

// The server's game clock in seconds: finite, and within a mission's 0..480 s (the longest game
// time the player record carries).
struct ClockStart {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, ClockStart& out);
    bool flag = false;  // byte 0 or 1
    float time = 0.0f;
};
struct ClockTime {
    static constexpr std::uint32_t kKinds = EventKind::kFloat;
    static bool Read(const TGEvent& event, ClockTime& out);
    float time = 0.0f;
};

// Player 0 or 1 and a 16-bit object handle that is not 0.
struct PlayerObjectHandle {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, PlayerObjectHandle& out);
    std::int32_t player = 0;
    std::uint16_t handle = 0;
};

// Player 0..1, kind 0..5, an amount of 0 or more and a finite duration in [0, 3600) seconds.
struct Powerup {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, Powerup& out);
    std::int32_t player = 0;
    std::int32_t kind = 0;
    std::int32_t amount = 0;
    float duration = 0.0f;
};

// A component handle that is not 0, its index 0..127 and player 0..2.
struct ComponentDestroyed {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, ComponentDestroyed& out);
    std::uint16_t handle = 0;
    std::int32_t index = 0;
    std::int32_t player = 0;
};

// A finite time of 0 or more, a keyframed object's handle that is not 0, and a byte.
struct CommandTrigger {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, CommandTrigger& out);
    float time = 0.0f;
    std::uint16_t handle = 0;
    std::uint8_t value = 0;
};

// A non-empty buffer that the world reads with its own reader.
struct WorldMessage {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, WorldMessage& out);
    std::span<const std::uint8_t> bytes;  // the event's own bytes
};

// A byte, then a buddy's name as 16-bit characters to the end of the buffer (or its first NUL
// character). The state is 0..3, the buddy list's four states; the name is not empty.
struct BuddyState {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, BuddyState& out);
    std::int32_t state = 0;
    TGString name;
};
struct BuddyCraft {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, BuddyCraft& out);
    std::int32_t craft = 0;  // 0..5
    TGString name;           // not empty
};

// The expected and the longest wait in seconds, each finite and 0 or more.
struct WaitTimes {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, WaitTimes& out);
    float expected = 0.0f;
    float longest = 0.0f;
};

// The end-of-game record: five values, arrays A and B of six 32-bit values, six bytes c and two
// bytes d. A non-empty buffer.
struct EndGameStat {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, EndGameStat& out);
    std::array<std::int32_t, 5> values{};
    std::array<std::int32_t, 6> a{};
    std::array<std::int32_t, 6> b{};
    std::array<std::uint8_t, 6> c{};
    std::array<std::uint8_t, 2> d{};
};

// One high-score table (0..5) and its entries: up to the byte limit, until the buffer ends or an
// entry's name count is not 1 or 2; each entry one or two names and a score. An entry cut short
// refuses the whole message.
struct HighScoreTable {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, HighScoreTable& out);
    struct Entry {
        std::vector<TGString> names;
        std::int32_t score = 0;
    };
    std::int32_t table = 0;
    std::vector<Entry> entries;
};

// A quick-chat message number: 0..4, the messages the HUD has (0 the partner's leaving, 1..4 the
// four a player sends).
struct QuickChatNumber {
    static constexpr std::uint32_t kKinds = EventKind::kInt;
    static bool Read(const TGEvent& event, QuickChatNumber& out);
    std::int32_t message = 0;
};

// Player 0 or 1 (32 bits) and an amount.
struct ScoreDeduction {
    static constexpr std::uint32_t kKinds = EventKind::kBuffer;
    static bool Read(const TGEvent& event, ScoreDeduction& out);
    std::int32_t player = 0;
    std::int32_t amount = 0;
};
