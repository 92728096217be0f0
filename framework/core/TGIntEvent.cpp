/*
 * Adds a signed 32-bit value to the base event's data in both the stored form and the net form,
 * always after the base fields. Each step short-circuits on failure, so the value is skipped when
 * the base part fails.
 */
#include "framework/core/TGIntEvent.h"

#include "framework/core/TGStreamValues.h"

bool TGIntEvent::SaveToStream(TGStream& stream) const { return TGEvent::SaveToStream(stream) && WriteValue(stream); }

bool TGIntEvent::LoadFromStream(TGStream& stream) { return TGEvent::LoadFromStream(stream) && ReadValue(stream); }

bool TGIntEvent::CopyFrom(const TGEvent& other) {
    // The type check follows the base copy, so a source that is not an int event returns false
    // with its base fields already copied.
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    value_ = static_cast<const TGIntEvent&>(other).value_;
    return true;
}

bool TGIntEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && WriteValue(stream);
}

bool TGIntEvent::ReadFromNetStream(TGStream& stream) { return TGEvent::ReadFromNetStream(stream) && ReadValue(stream); }

bool TGIntEvent::WriteValue(TGStream& stream) const { return TGStreamValues::WriteI32(stream, value_); }

bool TGIntEvent::ReadValue(TGStream& stream) { return TGStreamValues::ReadI32(stream, value_); }
