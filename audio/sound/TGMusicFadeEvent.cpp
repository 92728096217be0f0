/*
 * Gives the music fade event its event id, its stream form and its copying. Both directions use
 * the same order: the base event's fields, the track name, the four floats as their raw in-memory
 * bytes, and the loop flag as one byte.
 */
#include "audio/sound/TGMusicFadeEvent.h"

#include "framework/files/TGStream.h"

namespace {
// Raw float bytes keep the machine's byte order, so a stream reads back correctly only where
// floats have the same layout.
bool WriteF(TGStream& stream, float value) { return stream.Write(&value, sizeof value) == sizeof value; }
bool ReadF(TGStream& stream, float& value) { return stream.Read(&value, sizeof value) == sizeof value; }
}  // namespace

TGMusicFadeEvent::TGMusicFadeEvent(std::uint32_t objectId) : TGEvent(objectId) { SetEventId(EVENT_ID); }

std::string TGMusicFadeEvent::GetTrackName() const {
    const char* narrow = name_.GetNarrow();
    // A name with no narrow text reads as the empty string.
    return narrow != nullptr ? narrow : "";
}

bool TGMusicFadeEvent::SaveToStream(TGStream& stream) const {
    const std::uint8_t loopByte = loop ? 1 : 0;
    return TGEvent::SaveToStream(stream) && name_.SaveToStream(stream) && WriteF(stream, startVolume) &&
           WriteF(stream, endVolume) && WriteF(stream, duration) && WriteF(stream, startPosition) &&
           stream.Write(&loopByte, 1) == 1;
}

bool TGMusicFadeEvent::LoadFromStream(TGStream& stream) {
    std::uint8_t loopByte = 0;
    if (!TGEvent::LoadFromStream(stream) || !name_.LoadFromStream(stream) || !ReadF(stream, startVolume) ||
        !ReadF(stream, endVolume) || !ReadF(stream, duration) || !ReadF(stream, startPosition) ||
        stream.Read(&loopByte, 1) != 1) {
        return false;
    }
    // Any nonzero byte reads as true.
    loop = loopByte != 0;
    return true;
}

bool TGMusicFadeEvent::CopyFrom(const TGEvent& other) {
    // The type check comes before the static_cast below. A refused event leaves this one
    // unchanged.
    if (!other.IsA(TYPE_ID) || !TGEvent::CopyFrom(other)) {
        return false;
    }
    const auto& fade = static_cast<const TGMusicFadeEvent&>(other);
    name_ = fade.name_;
    startVolume = fade.startVolume;
    endVolume = fade.endVolume;
    duration = fade.duration;
    startPosition = fade.startPosition;
    loop = fade.loop;
    return true;
}
