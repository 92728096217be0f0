/*
 * Serialises and copies the 32-bit reference of TGObjPtrEvent: each file, network and copy path
 * runs the TGEvent step first and touches the reference only when that step succeeded.
 */
#include "framework/core/TGObjPtrEvent.h"

#include "framework/core/TGStreamValues.h"

bool TGObjPtrEvent::SaveToStream(TGStream& stream) const {
    return TGEvent::SaveToStream(stream) && TGStreamValues::WriteU32(stream, reference_);
}

bool TGObjPtrEvent::LoadFromStream(TGStream& stream) {
    return TGEvent::LoadFromStream(stream) && TGStreamValues::ReadU32(stream, reference_);
}

bool TGObjPtrEvent::CopyFrom(const TGEvent& other) {
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    // Reached only after IsA confirmed a TGObjPtrEvent, so the downcast matches the real type.
    reference_ = static_cast<const TGObjPtrEvent&>(other).reference_;
    return true;
}

bool TGObjPtrEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && TGStreamValues::WriteU32(stream, reference_);
}

bool TGObjPtrEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && TGStreamValues::ReadU32(stream, reference_);
}
