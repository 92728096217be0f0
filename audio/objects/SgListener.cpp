/*
 * Sends a scene listener's world placement to the sound library's 3D listener, and reads and
 * writes its forward and up vectors in scene streams. The sgsound helpers turn engine vectors into
 * the library's form by negating z, and they scale velocity by the sound system's unit scale. Open
 * must succeed before Update has any effect, because Update and Close both act only on a non-zero
 * handle.
 */
#include "audio/objects/SgListener.h"

#include "audio/objects/SgProvider_Info.h"
#include "audio/objects/SgSoundSystem.h"
#include "engine/core/object/SgStream.h"

using platform::sound::GetSoundLibrary;

namespace sgsound {

void PushPosition(platform::sound::Handle handle, const SgVector3& p) {
    GetSoundLibrary().Set3DPosition(handle, p.x, p.y, -p.z);
}

void PushVelocity(platform::sound::Handle handle, const SgVector3& v) {
    // With a unit scale of 1, a velocity x of 2000 becomes 2; with a unit scale of 2, it becomes
    // 1.
    const float s = 1.0f / (SgSoundSystem::Get()->GetUnitScale() * 1000.0f);
    GetSoundLibrary().Set3DVelocityVector(handle, s * v.x, s * v.y, -(s * v.z));
}

void PushOrientation(platform::sound::Handle handle, const SgMatrix3x3& rotation, const SgVector3& forward,
                     const SgVector3& up) {
    const SgVector3 f = rotation * forward;
    const SgVector3 u = rotation * up;
    GetSoundLibrary().Set3DOrientation(handle, f.x, f.y, -f.z, u.x, u.y, -u.z);
}

}  // namespace sgsound

SgListener::SgListener() = default;

SgListener::~SgListener() { Close(); }

bool SgListener::Open(SgProvider_Info* provider) {
    // Closing first means that a repeated Open gives up the earlier listener handle before a new
    // one is made.
    Close();
    if (provider == nullptr || !provider->Open()) {
        return false;
    }
    handle_ = GetSoundLibrary().Open3DListener(provider->GetProvider());
    // The library reports failure as a zero handle, so success is simply a non-zero handle.
    return handle_ != 0;
}

void SgListener::Update() {
    if (handle_ == 0) {
        return;
    }
    sgsound::PushPosition(handle_, GetWorldTranslation());
    sgsound::PushVelocity(handle_, GetWorldVelocity());
    sgsound::PushOrientation(handle_, GetWorldRotation(), forward_, up_);
}

void SgListener::Close() {
    if (handle_ != 0) {
        GetSoundLibrary().Close3DListener(handle_);
        handle_ = 0;
    }
}

void SgListener::LoadFromStream(SgStream& stream) {
    SgAVObject::LoadFromStream(stream);
    forward_.LoadFromStream(stream);
    up_.LoadFromStream(stream);
}

bool SgListener::RegisterForSave(SgStream& stream) {
    // The sound system is registered only after the base registration succeeds, so a failed base
    // registration never registers the system.
    if (!SgAVObject::RegisterForSave(stream)) {
        return false;
    }
    return SgSoundSystem::Get()->RegisterForSave(stream);
}

void SgListener::SaveToStream(SgStream& stream) {
    SgAVObject::SaveToStream(stream);
    forward_.SaveToStream(stream);
    up_.SaveToStream(stream);
}

bool SgListener::IsEqualTo(const SgObject* other) const {
    if (!SgAVObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgListener*>(other);
    return forward_ == o->forward_ && up_ == o->up_;
}

// No new object is created: a listener record always loads into the single listener of the global
// system, and that system is created first if none exists yet.
void SgListener::CreateFromStream(SgStream& stream) { SgSoundSystem::Get()->GetListener()->LoadFromStream(stream); }
