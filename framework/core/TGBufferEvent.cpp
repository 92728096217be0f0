/*
 * Serialises a buffer event by appending its byte block after the base event's fields, in the same
 * sized form for both the full stream and the network stream. Copying duplicates the bytes through
 * SetBuffer, so two events never share one block.
 */
#include "framework/core/TGBufferEvent.h"

#include "framework/core/TGStreamValues.h"

bool TGBufferEvent::SaveToStream(TGStream& stream) const {
    return TGEvent::SaveToStream(stream) && block_.WriteSizedTo(stream);
}

bool TGBufferEvent::LoadFromStream(TGStream& stream) { return TGEvent::LoadFromStream(stream) && ReadBuffer(stream); }

bool TGBufferEvent::CopyFrom(const TGEvent& other) {
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    if (&other == this) {
        return true;
    }
    // IsA passed, so other is a TGBufferEvent or a kind that reports its id.
    const auto& source = static_cast<const TGBufferEvent&>(other);
    return SetBuffer(source.GetBuffer(), source.GetSize(), false);
}

bool TGBufferEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && block_.WriteSizedTo(stream);
}

bool TGBufferEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && ReadBuffer(stream);
}

bool TGBufferEvent::ReadBuffer(TGStream& stream) {
    // A size below 1 reads as no buffer.
    std::int32_t size = 0;
    return TGStreamValues::ReadI32(stream, size) && block_.ReadFrom(stream, size);
}
