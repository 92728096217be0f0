/*
 * Stream and copy behaviour of an event that carries a raw pointer: full saves and loads always
 * fail, the network forms carry only the base event, and a copy takes the pointer unchanged.
 */
#include "framework/core/TGVoidPtrEvent.h"

bool TGVoidPtrEvent::SaveToStream(TGStream& /*stream*/) const { return false; }

bool TGVoidPtrEvent::LoadFromStream(TGStream& /*stream*/) { return false; }

// The base part is copied first; the pointer is taken only when the source is a TGVoidPtrEvent or
// derives from one.
bool TGVoidPtrEvent::CopyFrom(const TGEvent& other) {
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    pointer_ = static_cast<const TGVoidPtrEvent&>(other).pointer_;
    return true;
}

bool TGVoidPtrEvent::WriteToNetStream(TGStream& stream) const { return TGEvent::WriteToNetStream(stream); }

bool TGVoidPtrEvent::ReadFromNetStream(TGStream& stream) { return TGEvent::ReadFromNetStream(stream); }
