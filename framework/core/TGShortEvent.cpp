/*
 * Carries TGShortEvent's 16-bit value through the file, network and copy paths. Each path appends
 * the value after the TGEvent step and only when that step succeeded.
 */
#include "framework/core/TGShortEvent.h"

#include "framework/core/TGStreamValues.h"

bool TGShortEvent::SaveToStream(TGStream& stream) const { return TGEvent::SaveToStream(stream) && WriteValue(stream); }

bool TGShortEvent::LoadFromStream(TGStream& stream) { return TGEvent::LoadFromStream(stream) && ReadValue(stream); }

bool TGShortEvent::CopyFrom(const TGEvent& other) {
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    // Reached only after IsA confirmed a TGShortEvent, so the downcast is sound.
    value_ = static_cast<const TGShortEvent&>(other).value_;
    return true;
}

bool TGShortEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && WriteValue(stream);
}

bool TGShortEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && ReadValue(stream);
}

bool TGShortEvent::WriteValue(TGStream& stream) const { return TGStreamValues::WriteI16(stream, value_); }

// On a short read the value keeps its earlier contents and the read reports false.
bool TGShortEvent::ReadValue(TGStream& stream) { return TGStreamValues::ReadI16(stream, value_); }
