#pragma once
// The event that starts a fade of one music track: a timer delivers it to the music player when
// the change is due (event id 0x20003).

#include <cstdint>
#include <string>

#include "framework/core/TGEvent.h"
#include "framework/text/TGString.h"

class TGMusicFadeEvent : public TGEvent {
public:
    static constexpr std::int32_t TYPE_ID = 871;
    static constexpr std::int32_t EVENT_ID = 0x20003;
    // The start volume that means "the volume the track has now".
    static constexpr float kCurrentVolume = -1.0f;

    explicit TGMusicFadeEvent(std::uint32_t objectId = 0);

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    const char* GetClassName() const override { return "TGMusicFadeEvent"; }
    // After the event's fields: the name (string), start volume, end volume, duration and start
    // position (floats), the loop flag (byte). A short read fails.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    // Refuses an event that is not a fade event.
    bool CopyFrom(const TGEvent& other) override;

    std::string GetTrackName() const;
    void SetTrackName(const char* name) { name_ = TGString(name != nullptr ? name : ""); }
    float startVolume = 0.0f;
    float endVolume = 0.0f;
    float duration = 0.0f;
    float startPosition = 0.0f;
    bool loop = false;

private:
    TGString name_;
};
