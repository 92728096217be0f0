/*
 * Reads and writes a boolean event on saved and network streams; each direction handles the
 * TGEvent part first and, only if that succeeds, the same one-byte value after it (1 for true, 0
 * for false).
 */
#include "framework/core/TGBoolEvent.h"

#include "framework/core/TGStreamValues.h"

bool TGBoolEvent::SaveToStream(TGStream& stream) const { return TGEvent::SaveToStream(stream) && WriteValue(stream); }

bool TGBoolEvent::LoadFromStream(TGStream& stream) { return TGEvent::LoadFromStream(stream) && ReadValue(stream); }

bool TGBoolEvent::CopyFrom(const TGEvent& other) { return TGEvent::CopyFrom(other) && other.IsA(TYPE_ID); }

bool TGBoolEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && WriteValue(stream);
}

bool TGBoolEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && ReadValue(stream);
}

bool TGBoolEvent::WriteValue(TGStream& stream) const { return TGStreamValues::WriteU8(stream, GetValue() ? 1 : 0); }

bool TGBoolEvent::ReadValue(TGStream& stream) {
    std::uint8_t value = 0;
    if (!TGStreamValues::ReadU8(stream, value)) {
        return false;
    }
    // Only a byte of exactly 1 reads as true; 0 and every other byte give false.
    SetValue(value == 1);
    return true;
}
