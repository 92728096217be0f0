/*
 * A voice line of a mission: its text key, start time, popup, hero flag and conversation. Read
 * fills these from data, creates a streamed voice sound in the "Main" region, reads the lip-sync
 * phonemes, loads any animation and works out the length. Start plays the sound with a done event
 * that HandleVoiceDone receives; a line with no playing sound is timed instead by AdvanceClock.
 * The destructor stops the copy, removes the animation and deletes the named sound.
 */
#include "audio/voice/VoiceLine.h"

#include <cstring>

#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundManager.h"
#include "audio/sound/TGSoundRegion.h"
#include "audio/voice/VoiceAnimations.h"
#include "framework/config/TGConfig.h"
#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/data/TGImporter.h"
#include "framework/data/TGStringTable.h"
#include "framework/platform/TGDataName.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "platform/sound/SoundLibrary.h"

namespace {
// Lines without a conversation of their own each get one; these numbers start far above any
// that a voice file gives, so the two never meet.
std::int32_t g_nextConversation = 0x40000000;

// The comparison ignores ASCII case and is true only when both strings end together; "enemy"
// matches "Enemy", but "Enemyx" does not.
bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*a) != lower(*b)) {
            return false;
        }
    }
    return *a == *b;
}
}  // namespace

// Each new line takes the next generated conversation number until Set or Read replaces it.
VoiceLine::VoiceLine(std::uint32_t objectId) : TGEventHandlerObject(objectId), conversation_(g_nextConversation++) {}

VoiceLine::~VoiceLine() {
    // The playing copy is stopped before its named sound is deleted.
    Stop();
    if (hasAnimation_ && animations_ != nullptr) {
        animations_->RemoveAnimation(textKey_.c_str());
    }
    if (sound_ != nullptr) {
        // The sound's name is its file path, because Read builds the sound with the path as both
        // name and file.
        TGSoundManager::Instance().DeleteSoundByName(sound_->GetName().c_str());
        sound_ = nullptr;
    }
}

TGEventHandlerTable& VoiceLine::ClassHandlerTable() {
    static TGEventHandlerTable table(&TGEventHandlerObject::ClassHandlerTable());
    return table;
}

TGEventHandlerTable* VoiceLine::GetClassHandlerTable() const { return &ClassHandlerTable(); }

bool VoiceLine::RegisterHandlers() {
    const bool ok = RegisterHandlerFunction(&TGMemberHandler<&VoiceLine::HandleVoiceDone>, kDoneHandlerName);
    // The binding is added only once, however often this is called.
    if (ClassHandlerTable().FindChain(EVENT_VOICE_DONE) == nullptr) {
        ClassHandlerTable().AddHandlerByName(EVENT_VOICE_DONE, kDoneHandlerName);
    }
    return ok;
}

void VoiceLine::Set(const char* textKey, float startTime, float length, std::int32_t conversation, const char* popup,
                    bool hero) {
    textKey_ = textKey != nullptr ? textKey : "";
    startTime_ = startTime;
    length_ = length;
    conversation_ = conversation;
    popup_ = popup != nullptr ? popup : "";
    hero_ = hero;
}

bool VoiceLine::BuildVoicePath(const char* audioName, const char* extension, std::string& path) {
    if (audioName == nullptr || extension == nullptr) {
        return false;
    }
    // Audio names come from the text table, which is data: they must stay in the voice folder.
    const bool unsafe = !TGDataName::IsSafe(audioName);
    // Backslashes are changed after the safety check, so "a\b" becomes "Voice/a/b" plus the
    // extension.
    std::string name = std::string("Voice/") + audioName + extension;
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    char out[TGPlatform::kMaxPath];
    if (unsafe || !TGPlatform::Instance().BuildRegionPath(out, name.c_str())) {
        TGTRACE(TGSOUND, "Voice file name \"%s\" refused: %s\n", audioName,
                unsafe ? "it leaves the voice folder" : "it does not fit a path");
        return false;
    }
    path = out;
    return true;
}

bool VoiceLine::Read(TGDataReader& reader, const TGStringTable* table, VoiceAnimations* animations) {
    const char* key = nullptr;
    float time = 0.0f;
    // Only Time and TGLRef are required; every other field is optional.
    if (!reader.ReadFloat("Time", time) || !reader.ReadString("TGLRef", key) || key == nullptr) {
        return false;
    }
    textKey_ = key;
    startTime_ = time;
    const char* text = nullptr;
    if (reader.ReadString("Popup", text) && text != nullptr) {
        popup_ = text;
    }
    text = nullptr;
    if (reader.ReadString("Animation", text) && text != nullptr) {
        animation_ = text;
        LoadAnimation(animations);
    }
    text = nullptr;
    // Only a Glass value of "Enemy", in any case, clears hero_; any other value leaves it as it
    // was.
    if (reader.ReadString("Glass", text) && text != nullptr && EqualsIgnoringCase(text, "Enemy")) {
        hero_ = false;
    }
    std::int32_t conversation = 0;
    // A stored conversation replaces the generated number.
    if (reader.ReadInt("Conversation", conversation)) {
        conversation_ = conversation;
    }
    const char* audio = table != nullptr ? table->GetAudioName(textKey_.c_str()) : nullptr;
    std::string path;
    // A sound is made only when the voice file exists and is not empty.
    if (audio != nullptr && audio[0] != '\0' && BuildVoicePath(audio, ".mp3", path) &&
        platform::sound::GetSoundLibrary().FileSize(path.c_str()) > 0) {
        sound_ = new TGSound(path.c_str(), path.c_str(), TGSound::kFlagStreamed);
        sound_->SetEffect(false);
        sound_->SetVoice(true);
        sound_->SetPriority(kVoicePriority);
        if (TGSoundRegion* main = TGSoundRegion::FindRegion("Main")) {
            main->AddSound(sound_);
        }
    }
    // The phonemes come from an .xml file with the same name as the audio.
    if (audio != nullptr && audio[0] != '\0' && BuildVoicePath(audio, ".xml", path) &&
        platform::sound::GetSoundLibrary().FileSize(path.c_str()) > 0) {
        ReadPhonemes(path);
    }
    // Runs only when neither Set nor the animation gave a length. For example, if the text's
    // character count times kSecondsPerCharacter is below kMinimumLength, the length is raised to
    // kMinimumLength.
    if (length_ <= 0.0f) {
        const std::int32_t characters = table != nullptr ? table->Lookup(textKey_.c_str()).text.GetLength() : 0;
        length_ = static_cast<float>(characters) * kSecondsPerCharacter;
        if (length_ < kMinimumLength) {
            length_ = kMinimumLength;
        }
    }
    return true;
}

void VoiceLine::LoadAnimation(VoiceAnimations* animations) {
    if (animations == nullptr || animation_.empty() || hasAnimation_) {
        return;
    }
    const float length = animations->AddAnimation(textKey_.c_str(), animation_.c_str());
    // The negated comparison also treats a NaN length as a failure to load.
    if (!(length >= 0.0f)) {
        TGTRACE(TGSOUND, "Voice line %s: the animation %s does not load\n", textKey_.c_str(), animation_.c_str());
        return;
    }
    animations_ = animations;
    hasAnimation_ = true;
    // A length of zero keeps the line's existing length.
    if (length > 0.0f) {
        length_ = length;
    }
}

void VoiceLine::ReadPhonemes(const std::string& path) {
    TGImporter reader;
    if (!reader.Open(path.c_str()) || !reader.EnterElement("Phonemes")) {
        return;
    }
    while (reader.EnterElement("Phoneme")) {
        Phoneme phoneme;
        // The result is ignored, so a phoneme with missing fields keeps its defaults and is still
        // added, in file order.
        phoneme.Serialize(reader);
        phonemes_.push_back(phoneme);
        reader.LeaveElement();
    }
    reader.Close();
}

void VoiceLine::Start() {
    finished_ = false;
    timeLeft_ = length_;
    TGConfig& config = TGConfig::Instance();
    // The line is muted only when a VoiceVolume key exists and is at or below zero. A muted line
    // plays nothing, so with no handle it is timed by AdvanceClock.
    const bool muted = config.HasKey("Sound", "VoiceVolume") && config.GetInt("Sound", "VoiceVolume") <= 0;
    if (!muted && sound_ != nullptr) {
        auto* done = new TGEvent();
        done->SetEventId(EVENT_VOICE_DONE);
        done->SetDestination(this);
        playHandle_ = sound_->PlayAndNotify(done, true);
    }
}

void VoiceLine::SetPaused(bool paused) {
    // GetSoundByHandle returns null for 0 or a stale handle, so once the copy has gone this does
    // nothing.
    if (TGSound* copy = TGSoundManager::Instance().GetSoundByHandle(playHandle_)) {
        if (paused) {
            copy->Pause();
        } else {
            copy->Resume();
        }
    }
}

void VoiceLine::Stop() {
    if (playHandle_ != 0) {
        const std::uint32_t handle = playHandle_;
        // The handle is cleared before the stop, so playHandle_ already reads 0 while and after
        // the copy stops.
        playHandle_ = 0;
        TGSoundManager::Instance().StopSoundByHandle(handle);
    }
}

void VoiceLine::AdvanceClock(float frameTime) {
    // The clock runs only while no copy is playing; a playing line is finished by the done event
    // instead.
    if (playHandle_ != 0 || finished_) {
        return;
    }
    timeLeft_ -= frameTime;
    // The test is strictly below zero: a length of 2 with frames of 1 passes through 1 and 0 and
    // finishes on the third frame.
    if (timeLeft_ < 0.0f) {
        finished_ = true;
    }
}

float VoiceLine::GetPosition() const {
    if (TGSound* copy = TGSoundManager::Instance().GetSoundByHandle(playHandle_)) {
        const float position = copy->GetPlayPosition();
        if (position > 0.0f) {
            return position;
        }
    }
    // The line's length is returned when there is no copy or its position is not above zero.
    return length_;
}

void VoiceLine::HandleVoiceDone(TGEvent* event) {
    finished_ = true;
    playHandle_ = 0;
    // The event is passed on to the next handler in the chain.
    CallNextHandler(event);
}
