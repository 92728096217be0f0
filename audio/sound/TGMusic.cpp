/*
 * Implements the music player. PlayTrack turns a change of track into fade events and hands them
 * to a timer manager, with the delay aligned to the current track's beat. HandleFadeEvent applies
 * each delivered event: it starts a copy of the track or takes over one already playing, then adds
 * a fade record. Update steps those records each frame, scaling by the master volume, and stops
 * copies that fade to zero. current_, currentHandle_, fades_ and pending_ are the state these
 * steps share. The stream form saves and restores the fade records, beats and pending ids, and
 * checks each count against the bytes left.
 */
#include "audio/sound/TGMusic.h"

#include <algorithm>
#include <cmath>

#include "audio/sound/SoundStreamForm.h"
#include "audio/sound/TGMusicFadeEvent.h"
#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundManager.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGStreamValues.h"
#include "framework/core/TGStringEvent.h"
#include "framework/core/TGTimer.h"
#include "framework/core/TGTimerManager.h"
#include "framework/trace/TGTrace.h"

namespace {

// The smallest stored size of each record kind: a fade record (handle and four floats), a track
// (a name of one character with its terminator after its length, and the beat) and a pending id.
constexpr std::uint32_t kFadeRecordBytes = 4 + 4 * 4;
constexpr std::uint32_t kTrackBytes = 4 + 2 + 4;
constexpr std::uint32_t kPendingBytes = 4;

// Rejects NaN and infinities, so a loaded value cannot corrupt the volume blend in Update or the
// beat alignment in PlayTrack, which divides the play position by the beat.
bool ReadFinite(TGStream& stream, float& value) {
    return TGStreamValues::ReadF32(stream, value) && std::isfinite(value);
}

// Reads the count of a list and checks that its records can be in the bytes left.
bool ReadCount(TGStream& stream, std::uint32_t recordBytes, std::uint32_t& count, const char* what) {
    if (!TGStreamValues::ReadU32(stream, count)) {
        return false;
    }
    // With kTrackBytes = 10, a stored count of 1000 tracks needs at least 10000 bytes left, or the
    // read fails before any track is built.
    if (!StreamCountFits(stream, count, recordBytes)) {
        TGTRACE(TGSOUND, "TGMusic: %u %s cannot be in the %lld bytes left; the music is not read\n", count, what,
                static_cast<long long>(StreamBytesLeft(stream)));
        return false;
    }
    return true;
}

}  // namespace

TGMusic& TGMusic::Instance() {
    // Allocated once and never deleted, so the player stays usable however other statics are torn
    // down at exit.
    static TGMusic* music = new TGMusic();
    return *music;
}

TGMusic::TGMusic(std::uint32_t objectId) : TGEventHandlerObject(objectId) {}

TGMusic::~TGMusic() = default;

TGEventHandlerTable& TGMusic::ClassHandlerTable() {
    static TGEventHandlerTable table(&TGEventHandlerObject::ClassHandlerTable());
    return table;
}

TGEventHandlerTable* TGMusic::GetClassHandlerTable() const { return &ClassHandlerTable(); }

bool TGMusic::RegisterHandlers() {
    // Both registrations are attempted even when the first fails; the result is true only when
    // both succeed.
    const bool fade = RegisterHandlerFunction(&TGMemberHandler<&TGMusic::HandleFadeEvent>, kFadeHandlerName);
    const bool done = RegisterHandlerFunction(&TGMemberHandler<&TGMusic::MusicDone>, kDoneHandlerName);
    return fade && done;
}

bool TGMusic::AddTrack(const char* name, const char* fileName, float beat, bool streamed) {
    if (name == nullptr || fileName == nullptr) {
        return false;
    }
    // kFlagDoNotLoad is always set and Load is called explicitly below. The player keeps no
    // pointer to the sound: later calls find it through the sound manager by its name.
    auto* sound = new TGSound(fileName, name, (streamed ? TGSound::kFlagStreamed : 0u) | TGSound::kFlagDoNotLoad);
    sound->SetGroup(kGroup);
    sound->SetEffect(false);
    sound->SetPriority(1.0f);
    if (!sound->Load()) {
        delete sound;
        return false;
    }
    // The beat is stored only after a successful load, so a track that failed to load has no beat
    // entry.
    beats_[name] = beat;
    return true;
}

void TGMusic::RemoveTrack(const char* name) {
    if (name == nullptr) {
        // Deletes the whole Music group and forgets every fade, pending id and the current track
        // together.
        TGSoundManager::Instance().DeleteGroup(kGroup);
        beats_.clear();
        fades_.clear();
        pending_.clear();
        current_.clear();
        currentHandle_ = 0;
        return;
    }
    // Forgetting the current track here stops SetVolume and PlayTrack from treating the removed
    // track as playing.
    if (current_ == name) {
        current_.clear();
        currentHandle_ = 0;
    }
    beats_.erase(name);
    TGSoundManager::Instance().DeleteSoundByName(name);
}

float TGMusic::GetTrackBeat(const char* name) const {
    auto it = name != nullptr ? beats_.find(name) : beats_.end();
    return it != beats_.end() ? it->second : 0.0f;
}

void TGMusic::SetVolume(float volume) {
    volume_ = volume;
    // Without a live current copy, only volume_ changes; running fades pick up the new value at
    // the next Update, because they multiply by volume_.
    if (TGSound* copy = TGSoundManager::Instance().GetSoundByHandle(currentHandle_)) {
        copy->SetVolume(volume);
    }
}

void TGMusic::ScheduleFade(float delay, TGMusicFadeEvent* event) {
    TGTimerManager& timers = timers_ != nullptr ? *timers_ : TGTimerManager::Instance(0);
    event->SetDestination(this);
    auto* timer = new TGTimer();
    // The delay counts from the last time the timer manager processed, not from the wall clock.
    timer->SetDueTime(timers.GetLastTime() + delay);
    timer->SetStartTime(0.0f);
    timer->SetEvent(event);
    timers.AddTimer(timer);
}

bool TGMusic::PlayTrack(float delay, const char* name, bool loop) {
    TGSoundManager& manager = TGSoundManager::Instance();
    const bool known = manager.FindSound(name) != nullptr;
    TGSound* copy = manager.GetSoundByHandle(currentHandle_);
    const bool playing = !current_.empty() && copy != nullptr && copy->IsDone() == TGSound::kPlaying;
    // Asking for the track that is already playing changes only its loop flag: no fade is
    // scheduled and pending changes stay as they are.
    if (playing && name != nullptr && current_ == name) {
        copy->SetLoop(loop);
        return true;
    }
    float fade = 0.0f;
    if (playing) {
        const float p = copy->GetPlayPosition();
        auto beat = beats_.find(current_);
        fade = kDefaultFade;
        // A beat of 0 (or less) has no boundaries to wait for: the change keeps its delay.
        if (beat != beats_.end() && beat->second > 0.0f) {
            // Moves the change to the next beat boundary. With beat 0.5, position 1.3 and delay
            // 0.2: floor(2.6) = 2, (2 + 1) × 0.5 = 1.5, and 1.5 − 1.3 + 0.2 = 0.4 s. A position
            // exactly on a boundary (1.0) waits a full beat.
            delay = (std::floor(p / beat->second) + 1.0f) * beat->second - p + delay;
            fade = beat->second;
        }
        auto* out = new TGMusicFadeEvent();
        out->SetTrackName(current_.c_str());
        out->startVolume = TGMusicFadeEvent::kCurrentVolume;
        out->endVolume = 0.0f;
        out->duration = fade;
        out->startPosition = 0.0f;
        out->loop = copy->GetLoop();
        ScheduleFade(delay, out);
        // The current track is cleared at once, so a second PlayTrack before this fade is due does
        // not schedule another fade-out of the same track.
        current_.clear();
        currentHandle_ = 0;
    }
    // Earlier fade-ins still waiting are sent to the discard destination, so only the latest
    // change starts a track. Ids with no event left are skipped.
    for (std::uint32_t id : pending_) {
        if (TGEvent* waiting = TGEvent::FindEventById(id)) {
            waiting->SetDestination(TGEvent::Discard());
        }
    }
    pending_.clear();
    // An unknown name still fades the old track out and returns false. With nothing playing, fade
    // stays 0 and the new track starts at full volume once its delay passes.
    if (known) {
        auto* in = new TGMusicFadeEvent();
        in->SetTrackName(name);
        in->startVolume = 0.0f;
        in->endVolume = 1.0f;
        in->duration = fade;
        in->startPosition = 0.0f;
        in->loop = loop;
        // The id lets ApplyFade drop this entry when the event arrives, and lets a later change
        // discard the event.
        pending_.push_back(in->GetObjectId());
        ScheduleFade(delay, in);
    }
    return known;
}

void TGMusic::HandleFadeEvent(TGEvent* event) {
    // Events of any other kind pass straight to the next handler; every event is passed on.
    if (auto* fade = TGObjectCast<TGMusicFadeEvent>(event)) {
        ApplyFade(*fade);
    }
    CallNextHandler(event);
}

void TGMusic::ApplyFade(TGMusicFadeEvent& e) {
    TGSoundManager& manager = TGSoundManager::Instance();
    const std::string name = e.GetTrackName();
    // Only fade-outs built by PlayTrack have kCurrentVolume as their start.
    const bool fadeOut = e.startVolume == TGMusicFadeEvent::kCurrentVolume && e.endVolume <= 0.0f;
    std::uint32_t handle = 0;
    float current = 0.0f;
    float start = e.startVolume;
    TGSound* copy = manager.FindPlayingByName(name.c_str());
    // A copy that is neither playing nor paused counts as no copy.
    if (copy != nullptr && copy->IsDone() != TGSound::kPlaying && !copy->IsPaused()) {
        copy = nullptr;
    }
    if (fadeOut && (copy == nullptr || name == current_)) {
        // A fade-out of a track that has ended would start it again, and one of the track that a
        // later change made current again would silence it: both are dropped.
        return;
    }
    if (copy != nullptr) {
        handle = copy->GetPlayHandle();
        copy->SetLoop(e.loop);
        current = copy->GetVolume();
        if (!fadeOut) {
            // The track comes back while it still fades out: it stays, fades up from where it is
            // and is the current track again.
            fades_.remove_if([&](const FadeRecord& r) { return r.handle == handle; });
            start = current;
            pending_.erase(std::remove(pending_.begin(), pending_.end(), e.GetObjectId()), pending_.end());
            current_ = name;
            currentHandle_ = handle;
        }
    } else {
        // The pending id is removed even when nothing starts, for example when the player is
        // disabled or the sound is gone; then handle stays 0 and no fade record is made.
        pending_.erase(std::remove(pending_.begin(), pending_.end(), e.GetObjectId()), pending_.end());
        TGSound* sound = manager.FindSound(name.c_str());
        if (sound != nullptr && enabled_) {
            sound->SetLoop(e.loop);
            sound->SetVolume(e.startVolume * volume_);
            sound->SetStartPosition(e.startPosition);
            auto* done = new TGStringEvent();
            done->SetEventId(EVENT_MUSIC_DONE);
            done->SetString(TGString(name.c_str()));
            done->SetDestination(this);
            // The done event carries the track name to MusicDone when the copy finishes.
            handle = sound->PlayAndNotify(done, true);
            if (handle != 0) {
                current_ = name;
                currentHandle_ = handle;
            }
        }
        current = 0.0f;
    }
    if (handle != 0) {
        // The newest fade of a copy is the one that holds: an older one left running would fight it.
        fades_.remove_if([&](const FadeRecord& r) { return r.handle == handle; });
        FadeRecord record;
        // The event's time becomes begin, so the first Update counts only the part of the frame
        // after the fade began.
        record.begin = e.GetTime();
        record.handle = handle;
        record.duration = e.duration;
        record.timeLeft = e.duration;
        record.startVolume = start == TGMusicFadeEvent::kCurrentVolume ? current : start;
        record.endVolume = e.endVolume;
        fades_.push_back(record);
    }
}

void TGMusic::Update(float time) {
    // The first call measures from time 0.
    const float dt = time - lastUpdate_;
    lastUpdate_ = time;
    TGSoundManager& manager = TGSoundManager::Instance();
    for (auto it = fades_.begin(); it != fades_.end();) {
        FadeRecord& r = *it;
        // A fade that began inside the last frame counts from its own start, not the frame's.
        const float elapsed = r.fresh && r.begin >= 0.0f ? std::max(0.0f, std::min(dt, time - r.begin)) : dt;
        r.fresh = false;
        r.timeLeft = std::max(0.0f, r.timeLeft - elapsed);
        if (TGSound* copy = manager.GetSoundByHandle(r.handle)) {
            float volume = r.endVolume;
            if (r.duration > 0.0f) {
                // f runs from 1 down to 0. With duration 0.5 and 0.2 left, f = 0.4 and volume =
                // 0.4 × start + 0.6 × end. A duration of 0 sets the end volume at once.
                const float f = r.timeLeft / r.duration;
                volume = f * r.startVolume + (1.0f - f) * r.endVolume;
            }
            copy->SetVolume(volume * volume_);
            // Only fades that end at zero stop their copy; a fade-in ends at its volume and keeps
            // playing.
            if (r.timeLeft <= 0.0f && r.endVolume <= 0.0f) {
                copy->Stop();
            }
        }
        // A record is dropped when its time runs out, whether or not its copy still exists.
        if (r.timeLeft <= 0.0f) {
            it = fades_.erase(it);
        } else {
            ++it;
        }
    }
    // Once no fade runs, every other known track still playing is stopped. This catches copies
    // whose fade-out ApplyFade dropped.
    if (fades_.empty() && !current_.empty()) {
        for (const auto& [track, beat] : beats_) {
            if (track != current_) {
                manager.StopAllPlayingByName(track.c_str());
            }
        }
    }
}

void TGMusic::MusicDone(TGEvent* event) {
    // The dormant waiting state is not built: nothing sets it in the client.
    CallNextHandler(event);
}

bool TGMusic::SaveToStream(TGStream& stream) const {
    if (!TGEventHandlerObject::SaveToStream(stream) ||
        !TGStreamValues::WriteU32(stream, static_cast<std::uint32_t>(fades_.size()))) {
        return false;
    }
    for (const FadeRecord& r : fades_) {
        if (!TGStreamValues::WriteU32(stream, r.handle) || !TGStreamValues::WriteF32(stream, r.duration) ||
            !TGStreamValues::WriteF32(stream, r.timeLeft) || !TGStreamValues::WriteF32(stream, r.startVolume) ||
            !TGStreamValues::WriteF32(stream, r.endVolume)) {
            return false;
        }
    }
    if (!TGStreamValues::WriteU32(stream, static_cast<std::uint32_t>(beats_.size()))) {
        return false;
    }
    for (const auto& [name, beat] : beats_) {
        if (!WriteSoundName(stream, name) || !TGStreamValues::WriteF32(stream, beat)) {
            return false;
        }
    }
    if (!TGStreamValues::WriteU32(stream, static_cast<std::uint32_t>(pending_.size()))) {
        return false;
    }
    for (const std::uint32_t id : pending_) {
        if (!TGStreamValues::WriteU32(stream, id)) {
            return false;
        }
    }
    return true;
}

bool TGMusic::LoadFromStream(TGStream& stream) {
    std::list<FadeRecord> fades;
    std::map<std::string, float> beats;
    std::vector<std::uint32_t> pending;
    // The handler object's own fields are read first and stay read even if a later list fails.
    if (!TGEventHandlerObject::LoadFromStream(stream) || !ReadFades(stream, fades) || !ReadTracks(stream, beats) ||
        !ReadPending(stream, pending)) {
        return false;
    }
    fades_ = std::move(fades);
    beats_ = std::move(beats);
    pending_ = std::move(pending);
    return true;
}

bool TGMusic::ReadFades(TGStream& stream, std::list<FadeRecord>& fades) {
    std::uint32_t count = 0;
    if (!ReadCount(stream, kFadeRecordBytes, count, "fade records")) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        FadeRecord r;
        if (!TGStreamValues::ReadU32(stream, r.handle) || !ReadFinite(stream, r.duration) ||
            !ReadFinite(stream, r.timeLeft) || !ReadFinite(stream, r.startVolume) || !ReadFinite(stream, r.endVolume)) {
            return false;
        }
        // A fade read from a stream counts down from the next step on, a whole frame at a time.
        r.fresh = false;
        fades.push_back(r);
    }
    return true;
}

bool TGMusic::ReadTracks(TGStream& stream, std::map<std::string, float>& beats) {
    std::uint32_t count = 0;
    if (!ReadCount(stream, kTrackBytes, count, "tracks")) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        float beat = 0.0f;
        // Duplicate names are compared exactly, so "Theme" and "theme" are two tracks.
        if (!ReadSoundName(stream, name) || name.empty() || !ReadFinite(stream, beat) ||
            !beats.emplace(std::move(name), beat).second) {
            return false;
        }
    }
    return true;
}

bool TGMusic::ReadPending(TGStream& stream, std::vector<std::uint32_t>& pending) {
    std::uint32_t count = 0;
    if (!ReadCount(stream, kPendingBytes, count, "pending fades")) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        // Ids are not checked against live events; PlayTrack skips any id that FindEventById
        // cannot find.
        if (!TGStreamValues::ReadU32(stream, id)) {
            return false;
        }
        pending.push_back(id);
    }
    return true;
}
