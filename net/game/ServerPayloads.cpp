/*
 * Decodes each server message's event into the typed payload its handler takes. Every Read first
 * checks the event's class bit against the message's kinds through EventKind::Of, so the
 * static_casts that follow only meet the class they name. Buffer payloads are then read field by
 * field, in a fixed order, with a GamePayloadReader over the event's bytes. Read answers true only
 * when reader.Ok() holds and every field is in range. Fields of `out` are written before they are
 * checked, so a payload that Read refused must not be used.
 */
#include "net/game/ServerPayloads.h"

#include <cmath>

#include "framework/core/TGIntEvent.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GamePayloadReader.h"
#include "net/game/NetPlayerObject.h"

namespace {

// Bounds are compared with "less than": a craft of 5 is taken and a craft of 6 is refused.
constexpr std::int32_t kCraftCount = 6;
constexpr std::int32_t kPowerupKinds = 6;
constexpr float kMaxPowerupDuration = 3600.0f;
constexpr std::int32_t kTableCount = 6;
constexpr std::int32_t kBuddyStates = 4;
constexpr std::int32_t kQuickChatMessages = 5;

// For example, GameStart's kinds kInt|kBuffer (0x18) and a buffer event (bit 0x08) give 0x08,
// which is accepted.
bool IsKind(const TGEvent& event, std::uint32_t kinds) { return (EventKind::Of(event) & kinds) != 0; }

// The bytes of a buffer event; empty for any other class.
std::span<const std::uint8_t> BytesOf(const TGEvent& event) {
    // The class is checked before the cast; for any other class the span is empty.
    if (!event.IsA(GameConnectionBufferEvent::TYPE_ID)) {
        return {};
    }
    const auto& buffer = static_cast<const GameConnectionBufferEvent&>(event);
    // A null buffer or a size of 0 or less gives an empty span, so a negative size never becomes a
    // huge size_t.
    if (buffer.GetBuffer() == nullptr || buffer.GetSize() <= 0) {
        return {};
    }
    return {buffer.GetBuffer(), static_cast<std::size_t>(buffer.GetSize())};
}

bool IsPlayer(std::int32_t player) { return player == 0 || player == 1; }

// A mission clock time: a huge one would set the game clock's start back beyond its precision.
bool IsMissionTime(float seconds) {
    return std::isfinite(seconds) && seconds >= 0.0f && seconds <= NetPlayerObject::kMaxGameTime;
}

}  // namespace

std::uint32_t EventKind::Of(const TGEvent& event) {
    const std::int32_t typeId = event.GetTypeId();
    // The framework's integer event has its own high bit, which is outside kAnyGame, so a
    // game-kind mask never accepts it.
    if (typeId == TGIntEvent::TYPE_ID) {
        return kFrameworkInt;
    }
    // The six game connection type ids are taken as consecutive, and each maps to the bit of its
    // offset from GameConnectionEvent: an id of base+3 gives 1<<3, which is kBuffer.
    if (typeId >= GameConnectionEvent::TYPE_ID && typeId <= GameConnectionFloatEvent::TYPE_ID) {
        return 1u << (typeId - GameConnectionEvent::TYPE_ID);
    }
    return 0;
}

// Only the event's class is checked; nothing is read.
bool NoPayload::Read(const TGEvent& event, NoPayload&) { return IsKind(event, kKinds); }

bool AnyPayload::Read(const TGEvent& event, AnyPayload&) { return IsKind(event, kKinds); }

bool ReasonText::Read(const TGEvent& event, ReasonText& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    out.text = static_cast<const GameConnectionStringEvent&>(event).GetString();
    return true;
}

bool IntValue::Read(const TGEvent& event, IntValue& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    out.value = static_cast<const GameConnectionIntEvent&>(event).GetValue();
    return true;
}

bool PlayerName::Read(const TGEvent& event, PlayerName& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    out.name = static_cast<const GameConnectionTGStringEvent&>(event).String();
    return true;
}

bool CallsignRequest::Read(const TGEvent& event, CallsignRequest& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    // Any non-buffer game kind is a plain request and succeeds at once; only the buffer form reads
    // the three texts.
    out.refused = IsKind(event, EventKind::kBuffer);
    if (!out.refused) {
        return true;
    }
    GamePayloadReader reader(BytesOf(event));
    for (TGString& text : out.texts) {
        reader.Text(text);
    }
    return reader.Ok();
}

bool GameStart::Read(const TGEvent& event, GameStart& out) {
    if (IsKind(event, EventKind::kInt)) {
        // Only -1 sets startsGhosting; isStart stays false, which tells the handler that the int
        // form arrived.
        out.startsGhosting = static_cast<const GameConnectionIntEvent&>(event).GetValue() == -1;
        return true;
    }
    if (!IsKind(event, EventKind::kBuffer)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    std::uint8_t partnered = 0;
    std::uint8_t craft = 0;
    // When the partnered byte is 1, the craft and the name follow. Bytes 01 03 plus a name give a
    // partnered game with craft 3, a lone 00 gives an unpartnered one, and 02 is refused by the
    // range check below.
    reader.U8(partnered);
    if (partnered == 1) {
        reader.U8(craft).Text(out.partnerName);
    }
    out.isStart = true;
    out.partnered = partnered == 1;
    out.partnerCraft = craft;
    // The whole message or nothing: a game start that sets the partnered flag and then fails on
    // the partner would leave a partnered game without one.
    return reader.Ok() && partnered <= 1 && craft < kCraftCount;
}

bool ClockStart::Read(const TGEvent& event, ClockStart& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    std::uint8_t flag = 0;
    // A flag byte, then a float time; a flag of 2, a NaN or a negative time refuses the message.
    reader.U8(flag).F32(out.time);
    out.flag = flag == 1;
    return reader.Ok() && flag <= 1 && IsMissionTime(out.time);
}

bool ClockTime::Read(const TGEvent& event, ClockTime& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    out.time = static_cast<const GameConnectionFloatEvent&>(event).GetValue();
    return IsMissionTime(out.time);
}

bool PlayerObjectHandle::Read(const TGEvent& event, PlayerObjectHandle& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    std::uint8_t player = 0;
    // A player byte, then a 16-bit handle; a handle of 0 is refused.
    reader.U8(player).U16(out.handle);
    out.player = player;
    return reader.Ok() && IsPlayer(out.player) && out.handle != 0;
}

bool Powerup::Read(const TGEvent& event, Powerup& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    std::uint8_t player = 0;
    std::uint8_t kind = 0;
    // The fields are read in the order player, kind, amount, duration; a duration of exactly 3600
    // is refused.
    reader.U8(player).U8(kind).I32(out.amount).F32(out.duration);
    out.player = player;
    out.kind = kind;
    return reader.Ok() && IsPlayer(out.player) && out.kind < kPowerupKinds && out.amount >= 0 &&
           std::isfinite(out.duration) && out.duration >= 0.0f && out.duration < kMaxPowerupDuration;
}

bool ComponentDestroyed::Read(const TGEvent& event, ComponentDestroyed& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    std::uint8_t index = 0;
    std::uint8_t player = 0;
    // The handle comes first here, unlike PlayerObjectHandle, and the player may also be 2.
    reader.U16(out.handle).U8(index).U8(player);
    out.index = index;
    out.player = player;
    return reader.Ok() && out.handle != 0 && out.index <= 127 && out.player <= 2;
}

bool CommandTrigger::Read(const TGEvent& event, CommandTrigger& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    // The trailing byte is taken as it stands, with no range check.
    reader.F32(out.time).U16(out.handle).U8(out.value);
    return reader.Ok() && std::isfinite(out.time) && out.time >= 0.0f && out.handle != 0;
}

bool WorldMessage::Read(const TGEvent& event, WorldMessage& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    // The span points into the event's own buffer; it is valid only while the event lives.
    out.bytes = BytesOf(event);
    return !out.bytes.empty();
}

bool BuddyState::Read(const TGEvent& event, BuddyState& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    std::uint8_t state = 0;
    // RestAsText takes whatever follows the state byte; a name that reads as empty refuses the
    // message.
    reader.U8(state).RestAsText(out.name);
    out.state = state;
    // The state picks one of the list's four icons.
    return reader.Ok() && out.state < kBuddyStates && !out.name.IsEmpty();
}

bool BuddyCraft::Read(const TGEvent& event, BuddyCraft& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    std::uint8_t craft = 0;
    reader.U8(craft).RestAsText(out.name);
    out.craft = craft;
    // The craft becomes a picture index: only known crafts are taken.
    return reader.Ok() && out.craft < kCraftCount && !out.name.IsEmpty();
}

bool WaitTimes::Read(const TGEvent& event, WaitTimes& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    reader.F32(out.expected).F32(out.longest);
    // Wait times are shown as minutes and seconds: only real, non-negative times are kept.
    return reader.Ok() && std::isfinite(out.expected) && std::isfinite(out.longest) && out.expected >= 0.0f &&
           out.longest >= 0.0f;
}

bool EndGameStat::Read(const TGEvent& event, EndGameStat& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    // The span is kept so that an empty buffer is refused explicitly. A full record is 5*4 + 6*4 +
    // 6*4 + 6 + 2 = 76 bytes.
    const std::span<const std::uint8_t> bytes = BytesOf(event);
    GamePayloadReader reader(bytes);
    for (std::int32_t& v : out.values) {
        reader.I32(v);
    }
    for (std::int32_t& v : out.a) {
        reader.I32(v);
    }
    for (std::int32_t& v : out.b) {
        reader.I32(v);
    }
    for (std::uint8_t& v : out.c) {
        reader.U8(v);
    }
    for (std::uint8_t& v : out.d) {
        reader.U8(v);
    }
    return !bytes.empty() && reader.Ok();
}

bool HighScoreTable::Read(const TGEvent& event, HighScoreTable& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    std::uint8_t table = 0;
    std::uint8_t limit = 0;
    reader.U8(table).U8(limit);
    out.table = table;
    // Only the six tables exist; a message naming another is ignored whole.
    if (!reader.Ok() || out.table >= kTableCount) {
        return false;
    }
    // The loop stops at the limit, at the end of the buffer, or at a name count other than 1 or 2.
    // With a limit of 3 and a buffer that ends after two entries, two entries are kept and the
    // message is still taken.
    for (std::uint32_t n = 0; n < limit && reader.Remaining() > 0; ++n) {
        std::uint8_t names = 0;
        reader.U8(names);
        if (names != 1 && names != 2) {
            break;
        }
        Entry entry;
        entry.names.resize(names);
        for (TGString& name : entry.names) {
            reader.Text(name);
        }
        // The score follows the one or two names of its entry.
        reader.I32(entry.score);
        out.entries.push_back(std::move(entry));
    }
    // An entry cut short refuses the message before the table is touched.
    return reader.Ok();
}

bool QuickChatNumber::Read(const TGEvent& event, QuickChatNumber& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    out.message = static_cast<const GameConnectionIntEvent&>(event).GetValue();
    // 0..4 are the only accepted numbers, so 5 or -1 is refused.
    return out.message >= 0 && out.message < kQuickChatMessages;
}

bool ScoreDeduction::Read(const TGEvent& event, ScoreDeduction& out) {
    if (!IsKind(event, kKinds)) {
        return false;
    }
    GamePayloadReader reader(BytesOf(event));
    // Two 32-bit values; only the player is range-checked, and the amount may be any value,
    // negative included.
    reader.I32(out.player).I32(out.amount);
    return reader.Ok() && IsPlayer(out.player);
}
