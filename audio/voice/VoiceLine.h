#pragma once
// One spoken line of a mission: the key of its subtitle in the voice file's text table, its start
// time within its voice set, its length, its conversation, its talking-head popup and, when the
// recording exists, a streamed voice sound that ducks every other sound. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/voice/Phoneme.h"
#include "framework/core/TGEventHandlerObject.h"

class TGDataReader;
class TGEventHandlerTable;
class TGSound;
class TGStringTable;
class VoiceAnimations;

class VoiceLine : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 33796;
    static constexpr std::int32_t EVENT_VOICE_DONE = 0x800403;
    static constexpr const char* kDoneHandlerName = "VoiceLine::HandleVoiceDone";
    // Seconds per character of the subtitle when nothing else gives the length, and the least.
    static constexpr float kSecondsPerCharacter = 0.05f;
    static constexpr float kMinimumLength = 1.0f;
    // Priority of voice sounds: below music, above effects.
    static constexpr float kVoicePriority = 0.99f;

    explicit VoiceLine(std::uint32_t objectId = 0);
    // Stops the line, deletes its sound and takes its animation out of the animation library.
    ~VoiceLine() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "VoiceLine"; }
    TGEventHandlerTable* GetClassHandlerTable() const override;
    static TGEventHandlerTable& ClassHandlerTable();
    static bool RegisterHandlers();

    // Reads a "VoiceLine" element's values (the reader is inside it): "Time" and "TGLRef" are
    // required (false without them), then "Popup", "Animation", "Glass", "Conversation". The
    // "Animation" file is loaded into `animations` under the text key; when it loads, its length
    // is the line's (without `animations` only its name is kept). The voice sound
    // "Voice/<audio name>.mp3" and phonemes "Voice/<audio name>.xml" of the region folder are
    // taken when they exist. A line without an animation's length lasts its text.
    bool Read(TGDataReader& reader, const TGStringTable* table, VoiceAnimations* animations = nullptr);

    // The region-folder path of a voice file "Voice/<name><extension>": backslashes become '/';
    // a name with "..", a separator at its start or one that does not fit a path is refused with a
    // trace line (false, `path` untouched).
    static bool BuildVoicePath(const char* audioName, const char* extension, std::string& path);

    // Plays the sound (unless "Sound"/"VoiceVolume" is 0 or less in the configuration) with the
    // voice-done event; the clock starts over either way.
    void Start();
    void SetPaused(bool paused);
    void Stop();
    // While no sound plays: the clock runs down by the frame time and the line finishes when it
    // falls below 0.
    void AdvanceClock(float frameTime);
    // The sound's play position when above 0, else the length.
    float GetPosition() const;
    void HandleVoiceDone(TGEvent* event);

    const std::string& GetTextKey() const { return textKey_; }
    float GetStartTime() const { return startTime_; }
    float GetLength() const { return length_; }
    std::int32_t GetConversation() const { return conversation_; }
    bool IsFinished() const { return finished_; }
    bool IsHero() const { return hero_; }
    const std::string& GetPopup() const { return popup_; }
    bool HasPopup() const { return !popup_.empty(); }
    // The "Animation" file named, and whether it loaded (under the text key, the key the talking
    // head plays it by).
    const std::string& GetAnimation() const { return animation_; }
    bool HasAnimation() const { return hasAnimation_; }
    // The text key when the line's animation loaded, else empty.
    std::string GetAnimationKey() const { return hasAnimation_ ? textKey_ : std::string(); }
    TGSound* GetSound() const { return sound_; }
    std::uint32_t GetPlayHandle() const { return playHandle_; }
    const std::vector<Phoneme>& GetPhonemes() const { return phonemes_; }
    float GetTimeLeft() const { return timeLeft_; }

    // For lines built in code (tests, tools): the values Read would set.
    void Set(const char* textKey, float startTime, float length, std::int32_t conversation, const char* popup,
             bool hero);

private:
    // Loads the named animation under the text key; its length becomes the line's.
    void LoadAnimation(VoiceAnimations* animations);
    void ReadPhonemes(const std::string& path);

    std::string textKey_;
    float startTime_ = 0.0f;
    float length_ = 0.0f;
    std::int32_t conversation_ = 0;
    float timeLeft_ = 0.0f;
    bool finished_ = false;
    bool hasAnimation_ = false;
    bool hero_ = true;
    std::string popup_;
    std::string animation_;
    VoiceAnimations* animations_ = nullptr;
    TGSound* sound_ = nullptr;
    std::uint32_t playHandle_ = 0;
    std::vector<Phoneme> phonemes_;
};
