/*
 * Streams and copies the mouse event: every form handles the base event's part, then x and y as
 * 4-byte floats, and a failed base step stops before the position.
 */
#include "framework/input/TGMouseEvent.h"

#include "framework/core/TGStreamValues.h"

bool TGMouseEvent::SaveToStream(TGStream& stream) const {
    return TGIEvent::SaveToStream(stream) && WritePayload(stream);
}

bool TGMouseEvent::LoadFromStream(TGStream& stream) { return TGIEvent::LoadFromStream(stream) && ReadPayload(stream); }

bool TGMouseEvent::CopyFrom(const TGEvent& other) {
    // Only an object that answers IsA for the mouse type is copied; on any failure the position is
    // left alone.
    if (!other.IsA(TYPE_ID) || !TGIEvent::CopyFrom(other)) {
        return false;
    }
    const auto& mouse = static_cast<const TGMouseEvent&>(other);
    x_ = mouse.x_;
    y_ = mouse.y_;
    return true;
}

bool TGMouseEvent::WriteToNetStream(TGStream& stream) const {
    return TGIEvent::WriteToNetStream(stream) && WritePayload(stream);
}

bool TGMouseEvent::ReadFromNetStream(TGStream& stream) {
    return TGIEvent::ReadFromNetStream(stream) && ReadPayload(stream);
}

bool TGMouseEvent::WritePayload(TGStream& stream) const {
    return TGStreamValues::WriteF32(stream, x_) && TGStreamValues::WriteF32(stream, y_);
}

bool TGMouseEvent::ReadPayload(TGStream& stream) {
    float x = 0.0f;
    float y = 0.0f;
    // Both floats are read before either is stored, so a short read keeps the old position.
    if (!TGStreamValues::ReadF32(stream, x) || !TGStreamValues::ReadF32(stream, y)) {
        return false;
    }
    x_ = x;
    y_ = y;
    return true;
}
