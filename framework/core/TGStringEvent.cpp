/*
 * Moves TGStringEvent's wide string through the file, network and copy paths after the TGEvent
 * step. Both stream forms use the string's own SaveToStream and LoadFromStream.
 */
#include "framework/core/TGStringEvent.h"

bool TGStringEvent::SaveToStream(TGStream& stream) const {
    return TGEvent::SaveToStream(stream) && string_.SaveToStream(stream);
}

bool TGStringEvent::LoadFromStream(TGStream& stream) {
    return TGEvent::LoadFromStream(stream) && string_.LoadFromStream(stream);
}

bool TGStringEvent::CopyFrom(const TGEvent& other) {
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    const TGString& source = static_cast<const TGStringEvent&>(other).string_;
    string_ = source;
    // Assignment reports no status, so a length that differs from the source counts as a failed
    // copy.
    return string_.GetLength() == source.GetLength();
}

bool TGStringEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && string_.SaveToStream(stream);
}

bool TGStringEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && string_.LoadFromStream(stream);
}
