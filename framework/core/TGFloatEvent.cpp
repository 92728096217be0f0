/*
 * Adds a float value to the base event's data in both the stored form and the net form, always
 * after the base fields. Each operation short-circuits, so when the base part fails, the value is
 * neither written nor read.
 */
#include "framework/core/TGFloatEvent.h"

#include "framework/core/TGStreamValues.h"

bool TGFloatEvent::SaveToStream(TGStream& stream) const { return TGEvent::SaveToStream(stream) && WriteValue(stream); }

bool TGFloatEvent::LoadFromStream(TGStream& stream) { return TGEvent::LoadFromStream(stream) && ReadValue(stream); }

bool TGFloatEvent::CopyFrom(const TGEvent& other) {
    // The type check comes after the base copy, so a source that is not a float event returns
    // false with its base fields already copied.
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    value_ = static_cast<const TGFloatEvent&>(other).value_;
    return true;
}

bool TGFloatEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && WriteValue(stream);
}

bool TGFloatEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && ReadValue(stream);
}

bool TGFloatEvent::WriteValue(TGStream& stream) const { return TGStreamValues::WriteF32(stream, value_); }

bool TGFloatEvent::ReadValue(TGStream& stream) { return TGStreamValues::ReadF32(stream, value_); }
