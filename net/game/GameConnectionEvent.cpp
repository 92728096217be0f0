/*
 * Defines the game connection event family: a base event that carries its connection, and five
 * payload variants holding a heap C string, a TGString, a byte block, a 32-bit integer and a
 * 32-bit float. Each variant copies by calling its parent's CopyFrom first and then copying its
 * own field. Each writes or reads its payload after TGEvent's own part, so the read of each class
 * must mirror its write field for field. RegisterGameEventClasses makes the six classes creatable
 * by type id and names the network event classes.
 */
#include "net/game/GameConnectionEvent.h"

#include <cstring>

#include "framework/core/TGByteBlock.h"
#include "framework/core/TGIntEvent.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGStreamValues.h"
#include "framework/memory/TGMemory.h"

// --- GameConnectionEvent ---------------------------------------------------------------------------

bool GameConnectionEvent::CopyFrom(const TGEvent& other) {
    // TGEvent's fields are copied first; a source outside this family leaves the connection
    // cleared rather than unchanged.
    if (!TGEvent::CopyFrom(other)) {
        return false;
    }
    if (&other != this) {
        connection_.set(other.IsA(TYPE_ID) ? static_cast<const GameConnectionEvent&>(other).GetConnection() : nullptr);
    }
    return true;
}

// --- GameConnectionStringEvent ---------------------------------------------------------------------

GameConnectionStringEvent::~GameConnectionStringEvent() { TGFree(string_); }

bool GameConnectionStringEvent::CopyFrom(const TGEvent& other) {
    // A source of another class answers false, but only after the base parts have already been
    // copied from it.
    if (!GameConnectionEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    SetString(static_cast<const GameConnectionStringEvent&>(other).string_);
    return true;
}

void GameConnectionStringEvent::SetString(const char* text) {
    // Returning on the same pointer keeps SetString(string_), which CopyFrom from itself reaches,
    // from freeing the text it is about to copy.
    if (text == string_) {
        return;
    }
    TGFree(string_);
    string_ = nullptr;
    if (text == nullptr) {
        return;
    }
    const std::size_t bytes = std::strlen(text) + 1;
    // The copy includes the NUL; if the allocation fails, the event is left with no text rather
    // than the old one.
    auto* copy = static_cast<char*>(TGMalloc(bytes));
    if (copy != nullptr) {
        std::memcpy(copy, text, bytes);
        string_ = copy;
    }
}

bool GameConnectionStringEvent::WriteToNetStream(TGStream& stream) const {
    if (!TGEvent::WriteToNetStream(stream)) {
        return false;
    }
    if (string_ == nullptr) {
        // A null text goes out as a count of 0 with no bytes after it.
        return TGStreamValues::WriteI32(stream, 0);
    }
    const std::size_t bytes = std::strlen(string_) + 1;
    if (bytes > 0x7FFFFFFF) {
        return false;
    }
    // The count includes the terminating NUL: "ok" goes out as 3, then 'o', 'k', 0. Lengths above
    // 0x7FFFFFFF are refused because the count is a signed 32-bit value.
    const auto count = static_cast<std::int32_t>(bytes);
    return TGStreamValues::WriteI32(stream, count) && TGStreamValues::WriteBytes(stream, string_, count);
}

bool GameConnectionStringEvent::ReadFromNetStream(TGStream& stream) {
    std::int32_t count = 0;
    if (!TGEvent::ReadFromNetStream(stream) || !TGStreamValues::ReadI32(stream, count)) {
        return false;
    }
    // The old text is dropped before the block is read, so a failed read leaves the event with no
    // text.
    TGFree(string_);
    string_ = nullptr;
    TGByteBlock block;
    if (!block.ReadFrom(stream, count)) {
        return false;
    }
    // A block whose last byte is not the NUL is no text: the event holds null.
    if (block.Size() > 0 && block.Data()[block.Size() - 1] == 0) {
        // The bytes taken from the block become string_, which the destructor frees with TGFree; a
        // count of 0 yields no text.
        string_ = reinterpret_cast<char*>(block.Release());
    }
    return true;
}

// --- GameConnectionTGStringEvent -------------------------------------------------------------------

bool GameConnectionTGStringEvent::CopyFrom(const TGEvent& other) {
    if (!GameConnectionEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    // The TGString is copied by plain assignment; the connection was already set by the base copy.
    string_ = static_cast<const GameConnectionTGStringEvent&>(other).string_;
    return true;
}

bool GameConnectionTGStringEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && string_.SaveToStream(stream);
}

bool GameConnectionTGStringEvent::ReadFromNetStream(TGStream& stream) {
    // TGString's read is strict for its duration and restores the stream's mode.
    return TGEvent::ReadFromNetStream(stream) && string_.LoadFromStream(stream);
}

// --- GameConnectionBufferEvent ---------------------------------------------------------------------

bool GameConnectionBufferEvent::CopyFrom(const TGEvent& other) {
    if (!GameConnectionEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    // The self check keeps SetBuffer from being handed the block it would replace.
    if (&other != this) {
        const auto& source = static_cast<const GameConnectionBufferEvent&>(other);
        SetBuffer(source.GetBuffer(), source.GetSize());
    }
    return true;
}

bool GameConnectionBufferEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && block_.WriteSizedTo(stream);
}

bool GameConnectionBufferEvent::ReadFromNetStream(TGStream& stream) {
    std::int32_t size = 0;
    // The size is read here and must not be negative; the block then reads that many bytes, so
    // this read must stay the mirror of block_.WriteSizedTo.
    if (!TGEvent::ReadFromNetStream(stream) || !TGStreamValues::ReadI32(stream, size) || size < 0) {
        return false;
    }
    return block_.ReadFrom(stream, size);
}

// --- GameConnectionIntEvent ------------------------------------------------------------------------

bool GameConnectionIntEvent::CopyFrom(const TGEvent& other) {
    if (!GameConnectionEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    value_ = static_cast<const GameConnectionIntEvent&>(other).value_;
    return true;
}

bool GameConnectionIntEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && TGStreamValues::WriteI32(stream, value_);
}

bool GameConnectionIntEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && TGStreamValues::ReadI32(stream, value_);
}

// --- GameConnectionFloatEvent ----------------------------------------------------------------------

bool GameConnectionFloatEvent::CopyFrom(const TGEvent& other) {
    if (!GameConnectionEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    value_ = static_cast<const GameConnectionFloatEvent&>(other).value_;
    return true;
}

bool GameConnectionFloatEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && TGStreamValues::WriteF32(stream, value_);
}

bool GameConnectionFloatEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && TGStreamValues::ReadF32(stream, value_);
}

// --- Registration ----------------------------------------------------------------------------------

void RegisterGameEventClasses() {
    // Each type id is paired with a creator that makes a default instance of its class.
    TGObjectFactory::Register(GameConnectionEvent::TYPE_ID, &TGCreateObject<GameConnectionEvent>);
    TGObjectFactory::Register(GameConnectionStringEvent::TYPE_ID, &TGCreateObject<GameConnectionStringEvent>);
    TGObjectFactory::Register(GameConnectionTGStringEvent::TYPE_ID, &TGCreateObject<GameConnectionTGStringEvent>);
    TGObjectFactory::Register(GameConnectionBufferEvent::TYPE_ID, &TGCreateObject<GameConnectionBufferEvent>);
    TGObjectFactory::Register(GameConnectionIntEvent::TYPE_ID, &TGCreateObject<GameConnectionIntEvent>);
    TGObjectFactory::Register(GameConnectionFloatEvent::TYPE_ID, &TGCreateObject<GameConnectionFloatEvent>);
    // The eight ids handed over include the two framework bases, TGEvent and TGIntEvent, besides
    // the six classes registered above; the count passed is the array's size.
    static constexpr std::int32_t kNetworkClasses[] = {
        TGEvent::TYPE_ID,
        TGIntEvent::TYPE_ID,
        GameConnectionEvent::TYPE_ID,
        GameConnectionStringEvent::TYPE_ID,
        GameConnectionTGStringEvent::TYPE_ID,
        GameConnectionBufferEvent::TYPE_ID,
        GameConnectionIntEvent::TYPE_ID,
        GameConnectionFloatEvent::TYPE_ID,
    };
    TGEvent::SetNetworkEventClasses(kNetworkClasses, static_cast<std::int32_t>(std::size(kNetworkClasses)));
}
