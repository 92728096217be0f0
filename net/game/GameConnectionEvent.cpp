#include "net/game/GameConnectionEvent.h"

#include <algorithm>
#include <cstring>

#include "framework/core/TGIntEvent.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGStreamValues.h"
#include "framework/memory/TGMemory.h"

namespace {

// First step of a block being read; it doubles while the announced count is not reached.
constexpr std::int32_t kFirstReadChunk = 1024;

// Reads exactly `count` (>= 1) bytes into a new TGMalloc block, growing it only as bytes arrive.
// Null when the data end first or memory runs out.
std::uint8_t* ReadBlock(TGStream& stream, std::int32_t count) {
    std::uint8_t* block = nullptr;
    std::int32_t capacity = 0;
    std::int32_t filled = 0;
    while (filled < count) {
        if (filled == capacity) {
            const std::int32_t grown =
                capacity == 0 ? std::min(count, kFirstReadChunk)
                              : static_cast<std::int32_t>(std::min<std::int64_t>(count, std::int64_t{capacity} * 2));
            auto* larger = static_cast<std::uint8_t*>(TGRealloc(block, static_cast<std::size_t>(grown)));
            if (larger == nullptr) {
                TGFree(block);
                return nullptr;
            }
            block = larger;
            capacity = grown;
        }
        const std::int32_t got = stream.Read(block + filled, capacity - filled);
        if (got <= 0) {
            TGFree(block);
            return nullptr;
        }
        filled += got;
    }
    return block;
}

}  // namespace

// --- GameConnectionEvent ---------------------------------------------------------------------------

bool GameConnectionEvent::CopyFrom(const TGEvent& other) {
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
    if (!GameConnectionEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    SetString(static_cast<const GameConnectionStringEvent&>(other).string_);
    return true;
}

void GameConnectionStringEvent::SetString(const char* text) {
    if (text == string_) {
        return;
    }
    TGFree(string_);
    string_ = nullptr;
    if (text == nullptr) {
        return;
    }
    const std::size_t bytes = std::strlen(text) + 1;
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
        return TGStreamValues::WriteI32(stream, 0);
    }
    const std::size_t bytes = std::strlen(string_) + 1;
    if (bytes > 0x7FFFFFFF) {
        return false;
    }
    const auto count = static_cast<std::int32_t>(bytes);
    return TGStreamValues::WriteI32(stream, count) && TGStreamValues::WriteBytes(stream, string_, count);
}

bool GameConnectionStringEvent::ReadFromNetStream(TGStream& stream) {
    std::int32_t count = 0;
    if (!TGEvent::ReadFromNetStream(stream) || !TGStreamValues::ReadI32(stream, count)) {
        return false;
    }
    TGFree(string_);
    string_ = nullptr;
    if (count < 1) {
        return true;
    }
    std::uint8_t* block = ReadBlock(stream, count);
    if (block == nullptr) {
        return false;
    }
    if (block[count - 1] != 0) {
        TGFree(block);
        return true;
    }
    string_ = reinterpret_cast<char*>(block);
    return true;
}

// --- GameConnectionTGStringEvent -------------------------------------------------------------------

bool GameConnectionTGStringEvent::CopyFrom(const TGEvent& other) {
    if (!GameConnectionEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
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

GameConnectionBufferEvent::~GameConnectionBufferEvent() { FreeBuffer(); }

bool GameConnectionBufferEvent::CopyFrom(const TGEvent& other) {
    if (!GameConnectionEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    if (&other != this) {
        const auto& source = static_cast<const GameConnectionBufferEvent&>(other);
        SetBuffer(source.buffer_, source.size_);
    }
    return true;
}

void GameConnectionBufferEvent::SetBuffer(const void* data, std::int32_t size) {
    if (data != nullptr && data == buffer_) {
        size_ = size;
        return;
    }
    FreeBuffer();
    if (data == nullptr || size < 1) {
        return;
    }
    auto* copy = static_cast<std::uint8_t*>(TGMalloc(static_cast<std::size_t>(size)));
    if (copy == nullptr) {
        return;
    }
    std::memcpy(copy, data, static_cast<std::size_t>(size));
    buffer_ = copy;
    size_ = size;
}

void GameConnectionBufferEvent::FreeBuffer() {
    TGFree(buffer_);
    buffer_ = nullptr;
    size_ = 0;
}

bool GameConnectionBufferEvent::WriteToNetStream(TGStream& stream) const {
    const std::int32_t size = buffer_ != nullptr && size_ > 0 ? size_ : 0;
    return TGEvent::WriteToNetStream(stream) && TGStreamValues::WriteI32(stream, size) &&
           TGStreamValues::WriteBytes(stream, buffer_, size);
}

bool GameConnectionBufferEvent::ReadFromNetStream(TGStream& stream) {
    std::int32_t size = 0;
    if (!TGEvent::ReadFromNetStream(stream) || !TGStreamValues::ReadI32(stream, size) || size < 0) {
        return false;
    }
    FreeBuffer();
    if (size == 0) {
        return true;
    }
    buffer_ = ReadBlock(stream, size);
    if (buffer_ == nullptr) {
        return false;
    }
    size_ = size;
    return true;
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
    TGObjectFactory::Register(GameConnectionEvent::TYPE_ID, &TGCreateObject<GameConnectionEvent>);
    TGObjectFactory::Register(GameConnectionStringEvent::TYPE_ID, &TGCreateObject<GameConnectionStringEvent>);
    TGObjectFactory::Register(GameConnectionTGStringEvent::TYPE_ID, &TGCreateObject<GameConnectionTGStringEvent>);
    TGObjectFactory::Register(GameConnectionBufferEvent::TYPE_ID, &TGCreateObject<GameConnectionBufferEvent>);
    TGObjectFactory::Register(GameConnectionIntEvent::TYPE_ID, &TGCreateObject<GameConnectionIntEvent>);
    TGObjectFactory::Register(GameConnectionFloatEvent::TYPE_ID, &TGCreateObject<GameConnectionFloatEvent>);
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
