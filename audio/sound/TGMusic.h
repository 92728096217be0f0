#pragma once
// The one music player: named tracks with a beat length, one playing at a time; a change waits for
// the next beat boundary of the current track, and then the old track fades out over one beat
// while the new one fades in. Changes travel as fade events that timers deliver. Main thread only.

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "framework/core/TGEventHandlerObject.h"

class TGEvent;
class TGEventHandlerTable;
class TGMusicFadeEvent;
class TGStream;
class TGTimerManager;

class TGMusic : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 770;
    static constexpr std::int32_t EVENT_MUSIC_DONE = 0x20004;
    static constexpr const char* kGroup = "Music";
    static constexpr const char* kFadeHandlerName = "TGMusic::HandleFadeEvent";
    static constexpr const char* kDoneHandlerName = "TGMusic::MusicDone";
    // The fade length when the current track has no usable beat.
    static constexpr float kDefaultFade = 2.0f;

    struct FadeRecord {
        std::uint32_t handle = 0;
        float duration = 0.0f;
        float timeLeft = 0.0f;
        float startVolume = 0.0f;
        float endVolume = 0.0f;
        // The time the fade began (its event's due time) until the first step counts from it.
        float begin = 0.0f;
        bool fresh = true;
    };

    // The program's player, made on first use and kept to the end.
    static TGMusic& Instance();

    explicit TGMusic(std::uint32_t objectId = 0);
    ~TGMusic() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "TGMusic"; }
    TGEventHandlerTable* GetClassHandlerTable() const override;
    static TGEventHandlerTable& ClassHandlerTable();
    static bool RegisterHandlers();

    // The timers that carry the fade events, and whose last time is "now" for a change (the
    // program's manager 0 unless another is set).
    void SetTimerManager(TGTimerManager* timers) { timers_ = timers; }

    // A track is a sound of group "Music", not an effect, priority 1.0, streamed or 2D. True when
    // it loaded (the beat is kept); otherwise the sound is deleted.
    bool AddTrack(const char* name, const char* fileName, float beat, bool streamed);
    // Null removes every track.
    void RemoveTrack(const char* name);
    float GetTrackBeat(const char* name) const;
    void SetVolume(float volume);
    float GetVolume() const { return volume_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // Schedules the change to a track: `delay` seconds after the next beat boundary of the
    // current track. True when the track is known.
    bool PlayTrack(float delay, const char* name, bool loop);
    // Steps the fades to `time` (seconds).
    void Update(float time);

    void HandleFadeEvent(TGEvent* event);
    void MusicDone(TGEvent* event);

    // --- Stream form ---
    // After the handler object's fields: the fade records (count, then per record the play handle
    // and the duration, time left, start and end volume as floats), the track map (count, then per
    // track its name and beat, in name order) and the pending fade ids (count, then the ids); each
    // count and id unsigned 32-bit. The dormant waiting state is not kept. False when the stream
    // took fewer bytes.
    bool SaveToStream(TGStream& stream) const override;
    // Reads that form. The fades, tracks and pending ids are replaced only when all of it reads: a
    // count larger than the bytes left can hold, a short read, a value that is not finite, or a
    // track name that is empty or repeated fails the read and leaves them as they were. Tracks
    // read keep only their beat: their sounds are not loaded.
    bool LoadFromStream(TGStream& stream) override;

    const char* GetCurrentTrack() const { return current_.empty() ? nullptr : current_.c_str(); }
    std::uint32_t GetCurrentHandle() const { return currentHandle_; }
    const std::list<FadeRecord>& GetFades() const { return fades_; }
    std::size_t GetPendingCount() const { return pending_.size(); }

private:
    void ScheduleFade(float delay, TGMusicFadeEvent* event);
    static bool ReadFades(TGStream& stream, std::list<FadeRecord>& fades);
    static bool ReadTracks(TGStream& stream, std::map<std::string, float>& beats);
    static bool ReadPending(TGStream& stream, std::vector<std::uint32_t>& pending);
    void ApplyFade(TGMusicFadeEvent& event);

    std::string current_;
    std::uint32_t currentHandle_ = 0;
    float volume_ = 1.0f;
    float lastUpdate_ = 0.0f;
    bool enabled_ = true;
    std::list<FadeRecord> fades_;
    std::map<std::string, float> beats_;
    std::vector<std::uint32_t> pending_;
    TGTimerManager* timers_ = nullptr;
};
