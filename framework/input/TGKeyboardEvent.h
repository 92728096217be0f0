#pragma once
// TGKeyboardEvent: a key of the input module's key path (event id 0x30002): its key code and two
// words that the poster gives meaning to (both 0 when the input poll posts the event).

#include <cstdint>

#include "framework/input/TGIEvent.h"

class TGKeyboardEvent : public TGIEvent {
public:
    static constexpr std::int32_t TYPE_ID = 1028;
    static constexpr std::int32_t EVENT_ID = 0x30002;

    // Event id EVENT_ID, key code and words 0.
    explicit TGKeyboardEvent(std::uint32_t objectId = 0);

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGIEvent::IsA(typeId); }
    // Both forms: the event's fields, the key code in 2 bytes, then each word in 4 bytes.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGKeyboardEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    std::uint16_t GetKeyCode() const { return static_cast<std::uint16_t>(keyCode_); }
    void SetKeyCode(std::uint16_t keyCode) { keyCode_ = keyCode; }
    std::int32_t GetFirstWord() const { return firstWord_; }
    std::int32_t GetSecondWord() const { return secondWord_; }
    void SetWords(std::int32_t first, std::int32_t second) {
        firstWord_ = first;
        secondWord_ = second;
    }

private:
    bool WritePayload(TGStream& stream) const;
    bool ReadPayload(TGStream& stream);

    std::uint32_t keyCode_ = 0;  // 16 bits used
    std::int32_t firstWord_ = 0;
    std::int32_t secondWord_ = 0;
};
