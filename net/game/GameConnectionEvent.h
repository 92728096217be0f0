#pragma once
// The game connection event family: the messages exchanged with the game server, as framework
// events with a weak reference to the connection they travelled over and one payload of six
// kinds (none, narrow string, wide string, byte block, integer, float). Each writes and reads
// itself in the little-endian network form of TGEvent: class index, event id, payload.

#include <cstdint>

#include "framework/core/TGByteBlock.h"
#include "framework/core/TGEvent.h"
#include "framework/text/TGString.h"
#include "net/Object.h"

// No payload. Keeps TGEvent's own network form (class index and event id).
class GameConnectionEvent : public TGEvent {
public:
    static constexpr std::int32_t TYPE_ID = 0x8001;

    // No connection.
    explicit GameConnectionEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    const char* GetClassName() const override { return "GameConnectionEvent"; }
    // The common fields, then the connection of the source (none when the source is not of
    // this family). False only when the common copy fails.
    bool CopyFrom(const TGEvent& other) override;

    // The connection the event came over or is meant for; null once that connection is gone,
    // since the reference never keeps it alive.
    HNet::Object* GetConnection() const { return connection_.get(); }
    void SetConnection(HNet::Object* connection) { connection_.set(connection); }

private:
    HNet::WeakRef connection_;
};

// A narrow text with its terminating NUL, owned; may be null.
class GameConnectionStringEvent : public GameConnectionEvent {
public:
    static constexpr std::int32_t TYPE_ID = 0x8002;

    explicit GameConnectionStringEvent(std::uint32_t objectId = 0) : GameConnectionEvent(objectId) {}
    ~GameConnectionStringEvent() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || GameConnectionEvent::IsA(typeId); }
    const char* GetClassName() const override { return "GameConnectionStringEvent"; }
    // False (after the common fields were copied) when the source is not a string event.
    bool CopyFrom(const TGEvent& other) override;
    // Count n (text length + 1, 0 for null), then n bytes including the NUL.
    bool WriteToNetStream(TGStream& stream) const override;
    // A count below 1 gives null; a block whose last byte is not NUL gives null; a block cut
    // short fails the read.
    bool ReadFromNetStream(TGStream& stream) override;

    const char* GetString() const { return string_; }
    // The text held already: nothing happens. Otherwise the old copy is freed and, for a text
    // that is not null, a copy is made (null when memory runs out).
    void SetString(const char* text);

private:
    char* string_ = nullptr;
};

// A framework wide string, empty at construction.
class GameConnectionTGStringEvent : public GameConnectionEvent {
public:
    static constexpr std::int32_t TYPE_ID = 0x8003;

    explicit GameConnectionTGStringEvent(std::uint32_t objectId = 0) : GameConnectionEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || GameConnectionEvent::IsA(typeId); }
    const char* GetClassName() const override { return "GameConnectionTGStringEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    // Character count, then the 16-bit characters, no terminator.
    bool WriteToNetStream(TGStream& stream) const override;
    // A negative count or fewer characters than announced fail the read.
    bool ReadFromNetStream(TGStream& stream) override;

    TGString& String() { return string_; }
    const TGString& String() const { return string_; }

private:
    TGString string_;
};

// An owned block of bytes with a signed 32-bit size.
class GameConnectionBufferEvent : public GameConnectionEvent {
public:
    static constexpr std::int32_t TYPE_ID = 0x8004;

    explicit GameConnectionBufferEvent(std::uint32_t objectId = 0) : GameConnectionEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || GameConnectionEvent::IsA(typeId); }
    const char* GetClassName() const override { return "GameConnectionBufferEvent"; }
    // False (after the common fields were copied) when the source is not a buffer event.
    bool CopyFrom(const TGEvent& other) override;
    // Size n, then the n bytes when n is at least 1.
    bool WriteToNetStream(TGStream& stream) const override;
    // A negative size fails; 0 gives an empty event; otherwise every byte must arrive. Memory
    // grows only as the bytes do, so a hostile size cannot make the event allocate beyond them.
    bool ReadFromNetStream(TGStream& stream) override;

    const std::uint8_t* GetBuffer() const { return block_.Data(); }
    std::int32_t GetSize() const { return block_.Size(); }
    // `data` is the block held already: only the size is replaced. Otherwise the old block is
    // freed (size 0) and, for data not null and a positive size, a copy is made; the size is
    // set only when that copy could be allocated.
    void SetBuffer(const void* data, std::int32_t size) { block_.Set(data, size, false); }

private:
    TGByteBlock block_;
};

// A signed 32-bit integer, 0 at construction.
class GameConnectionIntEvent : public GameConnectionEvent {
public:
    static constexpr std::int32_t TYPE_ID = 0x8005;

    explicit GameConnectionIntEvent(std::uint32_t objectId = 0) : GameConnectionEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || GameConnectionEvent::IsA(typeId); }
    const char* GetClassName() const override { return "GameConnectionIntEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    std::int32_t GetValue() const { return value_; }
    void SetValue(std::int32_t value) { value_ = value; }

private:
    std::int32_t value_ = 0;
};

// A 32-bit IEEE float, 0 at construction.
class GameConnectionFloatEvent : public GameConnectionEvent {
public:
    static constexpr std::int32_t TYPE_ID = 0x8006;

    explicit GameConnectionFloatEvent(std::uint32_t objectId = 0) : GameConnectionEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || GameConnectionEvent::IsA(typeId); }
    const char* GetClassName() const override { return "GameConnectionFloatEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    float GetValue() const { return value_; }
    void SetValue(float value) { value_ = value; }

private:
    float value_ = 0.0f;
};

// Registers the six classes with the type-id factory and sets the framework's network event
// class table to TGEvent, TGIntEvent and the six (index bytes 0 to 7). Main thread, at start.
void RegisterGameEventClasses();
