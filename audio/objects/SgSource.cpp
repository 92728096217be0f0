/*
 * Implements a sound source that wraps one sound-library handle and picks the stream, 2D-sample or
 * 3D-sample call for each operation by kind_. A source is named with SetFilename and then loaded
 * in one of two ways: Load2D or Load3D use a handle the caller supplies, while LoadStreamed opens
 * its own stream. A source counts as loaded only while the loaded bit is set and handle_ is
 * nonzero, and Unload clears both. Settings made while there is no handle are kept in given_.
 * CurrentPlacement merges them with what the handle reports, so cloning, saving and comparison all
 * see the same values, and LoadFromStream and SaveToStream share one fixed field order.
 */
#include "audio/objects/SgSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/objects/SgProvider_Info.h"
#include "audio/objects/SgSoundSystem.h"
#include "engine/core/object/SgPathParts.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgViewerStrings.h"

using platform::sound::GetSoundLibrary;
using platform::sound::SoundLibrary;

namespace {

// Holds a value to 0..1. A NaN fails the first comparison and becomes 0. For example, 1.7 gives 1
// and -0.2 gives 0.
float Clamp01(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

// Volumes go to the library as value x 127 in whole steps; out-of-range and NaN values are held to
// 0..1 first, so the conversion is always defined.
std::int32_t ToLibraryVolume(float value) { return static_cast<std::int32_t>(Clamp01(value) * 127.0f); }

// Joins the file-name and extension parts that SgPathParts splits from the path, leaving the other
// parts of the path out.
std::string BareFileName(const std::string& path) {
    const SgPathParts parts(path);
    return parts.GetFileName() + parts.GetExtension();
}

}  // namespace

// Clears the cone, loaded, loop and streamed bits that the base flags may carry, then sets the
// streamed bit for kind 2 only. A new source therefore never starts out marked as loaded or
// looping.
SgSource::SgSource(std::uint32_t kind) : kind_(kind) {
    std::uint16_t flags =
        GetFlags() & static_cast<std::uint16_t>(~(kConeSetBit | kLoadedBit | kLoopBit | kStreamedBit));
    if (kind == kStream) {
        flags |= kStreamedBit;
    }
    SetFlags(flags);
    SgSoundSystem::Get()->AddSource(this);
}

// Unload stops or closes the handle according to kind before the source leaves the system's list.
SgSource::~SgSource() {
    Unload();
    fileName_.reset();
    bareFileName_.reset();
    // Only a system that Existing() reports is asked to remove the source; when it reports none,
    // there is no list to leave.
    if (SgSoundSystem* system = SgSoundSystem::Existing()) {
        system->RemoveSource(this);
    }
}

void SgSource::SetFlagBit(std::uint16_t bit, bool on) {
    SetFlags(static_cast<std::uint16_t>(on ? (GetFlags() | bit) : (GetFlags() & ~bit)));
}

void SgSource::SetLoop(bool loop) { SetFlagBit(kLoopBit, loop); }

// --- File and loading ---

void SgSource::SetFilename(const char* fileName, SgProvider_Info* provider) {
    // There are three cases when a name is already held. A null or different name unloads the
    // current data. The same name with a live handle returns with nothing changed. The same name
    // without a handle falls through and is set again.
    if (fileName_) {
        if (fileName == nullptr || *fileName_ != fileName) {
            Unload();
        } else if (handle_ != 0) {
            return;
        }
    }
    // The loaded bit is cleared even when Unload did nothing, so a renamed source must be loaded
    // again before IsLoaded becomes true.
    SetFlagBit(kLoadedBit, false);
    fileName_.reset();
    bareFileName_.reset();
    if (fileName != nullptr) {
        fileName_ = fileName;
        bareFileName_ = BareFileName(*fileName_);
    }
    provider_ = provider;
    // Only a 3D-kind source without a handle goes on to open its provider; streams and 2D samples
    // do nothing with the provider here.
    if (handle_ != 0 || kind_ != k3DSample) {
        return;
    }
    if (provider != nullptr && !provider->IsOpened()) {
        provider->Open();
    }
}

// Accepts kind 1 only. The loaded bit blocks a second load until Unload clears it.
SgSoundResult SgSource::Load2D(std::span<const std::uint8_t> data, platform::sound::SampleHandle handle) {
    if (kind_ != k2DSample) {
        return SgSoundResult::Failure();
    }
    if ((GetFlags() & kLoadedBit) != 0) {
        return SgSoundResult::Failure("Data already loaded");
    }
    return LoadSample(data, handle, false) ? SgSoundResult::Success() : SgSoundResult::Failure();
}

SgSoundResult SgSource::Load3D(std::span<const std::uint8_t> data, platform::sound::Sample3DHandle handle) {
    if (kind_ != k3DSample) {
        return SgSoundResult::Failure();
    }
    if ((GetFlags() & kLoadedBit) != 0) {
        return SgSoundResult::Failure("Data alreasy loaded");
    }
    return LoadSample(data, handle, true) ? SgSoundResult::Success() : SgSoundResult::Failure();
}

// Chooses the PCM data by file type. PCM WAV is used in place. ADPCM WAV must parse as WAV before
// it is decompressed. MP3 is decompressed with the file name passed along. Any other type fails.
// Decoded PCM is moved into ownedData_ and kept there until Unload or a failed load clears it.
bool SgSource::LoadSample(std::span<const std::uint8_t> data, platform::sound::Handle handle, bool is3D) {
    if (handle == 0) {
        return false;
    }
    SoundLibrary& library = GetSoundLibrary();
    std::optional<std::vector<std::uint8_t>> decoded;
    switch (library.FileType(data)) {
        case platform::sound::kFileTypePcmWav:
            break;
        case platform::sound::kFileTypeAdpcmWav: {
            platform::sound::WavInfo info;
            if (!library.WAVInfo(data, info)) {
                return false;
            }
            decoded = library.DecompressADPCM(data);
            break;
        }
        case platform::sound::kFileTypeMp3:
            decoded = library.DecompressASI(data, GetFileName());
            break;
        default:
            return false;
    }
    std::span<const std::uint8_t> pcm = data;
    if (decoded) {
        ownedData_ = std::move(*decoded);
        pcm = ownedData_;
    } else if (library.FileType(data) != platform::sound::kFileTypePcmWav) {
        return false;
    }
    platform::sound::WavInfo info;
    // The WAV header is read from the PCM that is actually handed over, and the is3D flag chooses
    // the 2D or 3D setter. A zero result from the setter counts as a refusal.
    const bool accepted = library.WAVInfo(pcm, info) &&
                          (is3D ? library.Set3DSampleFile(handle, pcm) : library.SetSampleFile(handle, pcm)) != 0;
    // On refusal the decoded copy is freed, while handle_ and the flags stay untouched, so the
    // source remains unloaded.
    if (!accepted) {
        ownedData_.clear();
        ownedData_.shrink_to_fit();
        return false;
    }
    // Bytes per frame is channels times bytes per sample, with bits rounded up to whole bytes.
    // Stereo 16-bit gives 2 x 2 = 4; mono 12-bit gives 1 x (19 / 8) = 2.
    bytesPerFrame_ = static_cast<std::uint32_t>(info.channels) * ((info.bits + 7u) / 8u);
    handle_ = handle;
    SetFlagBit(kLoadedBit, true);
    // The rate is read back from the handle after the file is set. SetPlayPosition and
    // GetPlayPosition use it to convert between seconds and frames.
    fileRate_ = is3D ? library.Sample3DPlaybackRate(handle) : library.SamplePlaybackRate(handle);
    return true;
}

// Opens the stored file name as a stream on the system's digital driver, so no caller handle is
// needed.
SgSoundResult SgSource::LoadStreamed() {
    if (kind_ != kStream) {
        return SgSoundResult::Failure("LoadStreamed() only works for streamed sounds.  Use Load2D or Load3D.");
    }
    if (!fileName_ || fileName_->empty() || (GetFlags() & kLoadedBit) != 0) {
        return SgSoundResult::Failure("Invalid filename or data alreasy loaded");
    }
    SoundLibrary& library = GetSoundLibrary();
    const platform::sound::StreamHandle stream =
        library.OpenStream(SgSoundSystem::Get()->GetDigitalDriver(), fileName_->c_str(), 0);
    if (stream == 0) {
        return SgSoundResult::Failure("Failed to create stream");
    }
    handle_ = stream;
    // Streams seek in milliseconds, so they need no frame size and it is zeroed.
    bytesPerFrame_ = 0;
    SetFlagBit(kLoadedBit, true);
    fileRate_ = library.StreamPlaybackRate(stream);
    return SgSoundResult::Success();
}

// Does nothing unless both the loaded bit and a handle are present. A stream is paused and then
// closed. Samples are only stopped, since their handles come from the caller.
void SgSource::Unload() {
    if ((GetFlags() & kLoadedBit) == 0 || handle_ == 0) {
        return;
    }
    SoundLibrary& library = GetSoundLibrary();
    switch (kind_) {
        case kStream:
            library.PauseStream(handle_, 1);
            library.CloseStream(handle_);
            break;
        case k2DSample:
            library.StopSample(handle_);
            break;
        default:
            library.Stop3DSample(handle_);
            break;
    }
    handle_ = 0;
    // shrink_to_fit gives the decoded buffer's memory back rather than only emptying it.
    ownedData_.clear();
    ownedData_.shrink_to_fit();
    SetFlagBit(kLoadedBit, false);
}

// --- Playing ---

bool SgSource::Play() {
    if (!IsLoaded()) {
        return false;
    }
    SoundLibrary& library = GetSoundLibrary();
    // The library takes a loop count: 0 here means endless and 1 plays once.
    const std::int32_t loops = GetLoop() ? 0 : 1;
    switch (kind_) {
        case kStream:
            library.SetStreamLoopCount(handle_, loops);
            library.StartStream(handle_);
            break;
        case k2DSample:
            library.SetSampleLoopCount(handle_, loops);
            library.StartSample(handle_);
            break;
        default:
            library.Set3DSampleLoopCount(handle_, loops);
            library.Start3DSample(handle_);
            break;
    }
    return true;
}

// A stream is paused with argument 1 rather than closed, so Resume can unpause it with 0.
bool SgSource::Stop() {
    if (!IsLoaded()) {
        return false;
    }
    SoundLibrary& library = GetSoundLibrary();
    switch (kind_) {
        case kStream:
            library.PauseStream(handle_, 1);
            break;
        case k2DSample:
            library.StopSample(handle_);
            break;
        default:
            library.Stop3DSample(handle_);
            break;
    }
    return true;
}

bool SgSource::Resume() {
    if (!IsLoaded()) {
        return false;
    }
    SoundLibrary& library = GetSoundLibrary();
    switch (kind_) {
        case kStream:
            library.PauseStream(handle_, 0);
            break;
        case k2DSample:
            library.ResumeSample(handle_);
            break;
        default:
            library.Resume3DSample(handle_);
            break;
    }
    return true;
}

// Reads the status by kind and translates the library's codes to Status. A code outside the five
// known ones, or an unloaded source, gives kStatusUnknown.
SgSource::Status SgSource::GetStatus() const {
    if (!IsLoaded()) {
        return kStatusUnknown;
    }
    SoundLibrary& library = GetSoundLibrary();
    const std::int32_t status = kind_ == kStream     ? library.StreamStatus(handle_)
                                : kind_ == k2DSample ? library.SampleStatus(handle_)
                                                     : library.Sample3DStatus(handle_);
    switch (status) {
        case platform::sound::kStatusFree:
            return kStatusFree;
        case platform::sound::kStatusDone:
            return kStatusDone;
        case platform::sound::kStatusPlaying:
            return kStatusPlaying;
        case platform::sound::kStatusStopped:
            return kStatusStopped;
        case platform::sound::kStatusStarted:
            return kStatusStarted;
        default:
            return kStatusUnknown;
    }
}

// The clamped value is stored in given_ even without a handle, so a later save or clone still
// carries it. For example, 0.5 reaches the library as 63, because 63.5 is cut to a whole step.
bool SgSource::SetVolume(float volume) {
    given_.volume = Clamp01(volume);
    if (handle_ == 0) {
        return false;
    }
    const std::int32_t value = ToLibraryVolume(volume);
    SoundLibrary& library = GetSoundLibrary();
    switch (kind_) {
        case kStream:
            library.SetStreamVolume(handle_, value);
            break;
        case k2DSample:
            library.SetSampleVolume(handle_, value);
            break;
        default:
            library.Set3DSampleVolume(handle_, value);
            break;
    }
    return true;
}

float SgSource::GetVolume() const {
    if (handle_ == 0) {
        return 0.0f;
    }
    SoundLibrary& library = GetSoundLibrary();
    const std::int32_t value = kind_ == kStream     ? library.StreamVolume(handle_)
                               : kind_ == k2DSample ? library.SampleVolume(handle_)
                                                    : library.Sample3DVolume(handle_);
    // Reading back divides by 127, so a volume set to 0.5 returns 63 / 127, about 0.496, rather
    // than the value given.
    return static_cast<float>(value) / 127.0f;
}

// The rate is passed to the library unchanged, with no range check here.
bool SgSource::SetPlaybackRate(std::int32_t rate) {
    if (handle_ == 0) {
        return false;
    }
    SoundLibrary& library = GetSoundLibrary();
    switch (kind_) {
        case kStream:
            library.SetStreamPlaybackRate(handle_, rate);
            break;
        case k2DSample:
            library.SetSamplePlaybackRate(handle_, rate);
            break;
        default:
            library.Set3DSamplePlaybackRate(handle_, rate);
            break;
    }
    return true;
}

std::int32_t SgSource::GetPlaybackRate() const {
    if (handle_ == 0) {
        return 0;
    }
    SoundLibrary& library = GetSoundLibrary();
    return kind_ == kStream     ? library.StreamPlaybackRate(handle_)
           : kind_ == k2DSample ? library.SamplePlaybackRate(handle_)
                                : library.Sample3DPlaybackRate(handle_);
}

bool SgSource::SetPlayPosition(float seconds) {
    if (handle_ == 0) {
        return false;
    }
    // Negative, NaN and infinite positions all become 0.
    const double at = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0;
    SoundLibrary& library = GetSoundLibrary();
    if (kind_ == kStream) {
        // Streams seek in milliseconds, capped at 2e9 so the value fits std::int32_t; 1.5 s gives
        // 1500.
        library.SetStreamMsPosition(handle_, static_cast<std::int32_t>(std::min(at * 1000.0, 2.0e9)));
        return true;
    }
    // Whole frames, so the position never falls between the channels of one frame.
    const double frames = std::min(std::floor(at * fileRate_), 4.0e9 / std::max(bytesPerFrame_, 1u));
    // The frame cap keeps this product within std::uint32_t, and max(..., 1) avoids a division by
    // zero. Example: 1.5 s at 22050 Hz with 4 bytes per frame gives 33075 frames, which is 132300
    // bytes.
    const auto bytes = static_cast<std::uint32_t>(frames) * bytesPerFrame_;
    if (kind_ == k2DSample) {
        library.SetSamplePosition(handle_, bytes);
    } else {
        library.Set3DSampleOffset(handle_, bytes);
    }
    return true;
}

float SgSource::GetPlayPosition() const {
    if (handle_ == 0) {
        return 0.0f;
    }
    SoundLibrary& library = GetSoundLibrary();
    if (kind_ == kStream) {
        return static_cast<float>(library.StreamMsPosition(handle_)) / 1000.0f;
    }
    // A source with no frame size or rate, such as a stream or an unloaded source, reports 0
    // instead of dividing by zero.
    if (bytesPerFrame_ == 0 || fileRate_ <= 0) {
        return 0.0f;
    }
    const std::uint32_t bytes = kind_ == k2DSample ? library.SamplePosition(handle_) : library.Sample3DOffset(handle_);
    // Divides whole frames by the rate: 132300 bytes at 4 bytes per frame is 33075 frames, which
    // is 1.5 s at 22050 Hz. Integer division drops any partial frame.
    return static_cast<float>(static_cast<double>(bytes / bytesPerFrame_) / fileRate_);
}

// --- 3D ---

bool SgSource::SetDistances(float minDistance, float maxDistance) {
    // Distances are stored in given_ first, so they still reach saves and clones when there is no
    // 3D handle.
    given_.minDistance = minDistance;
    given_.maxDistance = maxDistance;
    if (!Has3DHandle()) {
        return false;
    }
    GetSoundLibrary().Set3DSampleDistances(handle_, maxDistance, minDistance);
    return true;
}

bool SgSource::GetDistances(float& minDistance, float& maxDistance) const {
    if (!Has3DHandle()) {
        return false;
    }
    GetSoundLibrary().Sample3DDistances(handle_, maxDistance, minDistance);
    return true;
}

// The angles are stored as given, and the outer volume is clamped to 0..1 before it is stored.
bool SgSource::SetCone(float innerAngle, float outerAngle, float outerVolume) {
    given_.coneInner = innerAngle;
    given_.coneOuter = outerAngle;
    given_.coneOuterVolume = Clamp01(outerVolume);
    if (!Has3DHandle()) {
        return false;
    }
    GetSoundLibrary().Set3DSampleCone(handle_, innerAngle, outerAngle, ToLibraryVolume(outerVolume));
    // The cone bit is set only once a cone has reached a handle, and Update3D pushes orientation
    // only while it is set.
    SetFlagBit(kConeSetBit, true);
    return true;
}

bool SgSource::GetCone(float& innerAngle, float& outerAngle, float& outerVolume) const {
    if (!Has3DHandle()) {
        return false;
    }
    std::int32_t volume = 0;
    GetSoundLibrary().Sample3DCone(handle_, innerAngle, outerAngle, volume);
    // The cone volume comes back in library steps and is divided by 127, the same way as
    // GetVolume.
    outerVolume = static_cast<float>(volume) / 127.0f;
    return true;
}

// Needs a 3D handle. Each call pushes the world position and velocity. The orientation, built from
// the world rotation with forward_ and up_, is pushed only after a successful SetCone.
void SgSource::Update3D() {
    if (!Has3DHandle()) {
        return;
    }
    sgsound::PushPosition(handle_, GetWorldTranslation());
    sgsound::PushVelocity(handle_, GetWorldVelocity());
    if ((GetFlags() & kConeSetBit) != 0) {
        sgsound::PushOrientation(handle_, GetWorldRotation(), forward_, up_);
    }
}

// --- Engine object operations ---

SgSource::Placement SgSource::CurrentPlacement() const {
    // Starts from the values last given and overwrites them with what the handle reports. Cone and
    // distances are read only for a 3D handle, volume for any handle; without those handles the
    // getters leave the given values in place.
    Placement p = given_;
    if (Has3DHandle()) {
        GetCone(p.coneInner, p.coneOuter, p.coneOuterVolume);
        GetDistances(p.minDistance, p.maxDistance);
    }
    if (handle_ != 0) {
        p.volume = GetVolume();
    }
    return p;
}

// The copy is built as kind 0 and its kind is set before SetFilename, so the provider branch in
// SetFilename sees the original's kind. The copy holds no handle of its own, so its setters only
// record these values in given_.
SgObject* SgSource::CreateClone() {
    auto* copy = new SgSource(k3DSample);
    CopyMembersTo(copy);
    copy->kind_ = kind_;
    copy->SetFilename(GetFileName(), provider_);
    copy->forward_ = forward_;
    copy->up_ = up_;
    const Placement p = CurrentPlacement();
    copy->SetCone(p.coneInner, p.coneOuter, p.coneOuterVolume);
    copy->SetDistances(p.minDistance, p.maxDistance);
    copy->SetVolume(p.volume);
    return copy;
}

// Fields are read in the order SaveToStream writes them. The kind comes first because it decides
// whether a provider name follows, and the sound system chooses the provider by that name, or by
// null when the name is absent.
void SgSource::LoadFromStream(SgStream& stream) {
    SgAVObject::LoadFromStream(stream);
    stream.ReadUInt32(kind_);
    SetFlagBit(kStreamedBit, kind_ == kStream);
    SetFlagBit(kLoadedBit, false);
    const std::optional<std::string> fileName = stream.ReadString();
    SgProvider_Info* provider = nullptr;
    if (kind_ == k3DSample) {
        const std::optional<std::string> providerName = stream.ReadString();
        provider = SgSoundSystem::Get()->ChooseProvider(providerName ? providerName->c_str() : nullptr);
    }
    SetFilename(fileName ? fileName->c_str() : nullptr, provider);
    forward_.LoadFromStream(stream);
    up_.LoadFromStream(stream);
    float cone[3] = {};
    float distances[2] = {};
    for (float& v : cone) {
        stream.ReadFloat(v);
    }
    for (float& v : distances) {
        stream.ReadFloat(v);
    }
    // The reserved byte and float are read only to keep the record in step, and are then
    // discarded.
    std::uint8_t reservedByte = 0;
    float volume = 0.0f;
    float reservedFloat = 0.0f;
    stream.ReadUInt8(reservedByte);
    stream.ReadFloat(volume);
    stream.ReadFloat(reservedFloat);
    // Cone, distances and volume go through the setters, so they land in given_, and also on the
    // handle when one is held.
    SetCone(cone[0], cone[1], cone[2]);
    SetDistances(distances[0], distances[1]);
    SetVolume(volume);
}

// The SgPointer keeps the new source alive while it loads. After a failed read the source is
// removed from the sound system's list, so the list no longer keeps it once the local pointer is
// gone.
void SgSource::CreateFromStream(SgStream& stream) {
    SgPointer<SgSource> source = new SgSource(k3DSample);
    source->LoadFromStream(stream);
    if (stream.HasFailed()) {
        SgSoundSystem::Get()->RemoveSource(source);
    }
}

// Writes the field order that LoadFromStream reads. Placement comes from CurrentPlacement, so a
// loaded source saves what the library reports. The reserved byte and float are written as 0.
void SgSource::SaveToStream(SgStream& stream) {
    SgAVObject::SaveToStream(stream);
    stream.WriteUInt32(kind_);
    stream.WriteString(fileName_);
    if (kind_ == k3DSample) {
        // Only kind 0 carries a provider name, which is null when no provider is set; this matches
        // the read side.
        stream.WriteString(provider_ ? provider_->GetName().c_str() : nullptr);
    }
    forward_.SaveToStream(stream);
    up_.SaveToStream(stream);
    const Placement p = CurrentPlacement();
    stream.WriteFloat(p.coneInner);
    stream.WriteFloat(p.coneOuter);
    stream.WriteFloat(p.coneOuterVolume);
    stream.WriteFloat(p.minDistance);
    stream.WriteFloat(p.maxDistance);
    stream.WriteUInt8(0);
    stream.WriteFloat(p.volume);
    stream.WriteFloat(0.0f);
}

// Compares placement on both sides through CurrentPlacement, so volumes compare in their read-back
// form, e.g. 63 / 127 rather than 0.5. The providers must be the same record, and file names that
// are both absent count as equal.
bool SgSource::IsEqualTo(const SgObject* other) const {
    if (!SgAVObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgSource*>(other);
    const Placement a = CurrentPlacement();
    const Placement b = o->CurrentPlacement();
    return kind_ == o->kind_ && provider_ == o->provider_ && fileName_ == o->fileName_ && forward_ == o->forward_ &&
           up_ == o->up_ && GetLoop() == o->GetLoop() && a.coneInner == b.coneInner && a.coneOuter == b.coneOuter &&
           a.coneOuterVolume == b.coneOuterVolume && a.minDistance == b.minDistance && a.maxDistance == b.maxDistance &&
           a.volume == b.volume;
}

// Adds a class header, then kind, file name, file rate, loaded and loop values after the base
// lines.
void SgSource::AddViewerStrings(SgViewerStrings& lines) const {
    SgAVObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiKind", kind_));
    lines.push_back(SgViewerStringText("m_pcFilename", GetFileName()));
    lines.push_back(SgViewerStringI32("m_iFileRate", fileRate_));
    lines.push_back(SgViewerStringBool("m_bLoaded", IsLoaded()));
    lines.push_back(SgViewerStringBool("m_bLoop", GetLoop()));
}
