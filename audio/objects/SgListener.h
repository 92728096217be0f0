#pragma once
// The scene object that hears: its world position, velocity and orientation are pushed to the
// library's 3D listener. It belongs to the sound system from the system's construction; a clone of
// it is the listener itself, and loading a listener record fills this same object.

#include "engine/core/scene/SgAVObject.h"
#include "platform/sound/SoundLibrary.h"

class SgProvider_Info;

class SgListener : public SgAVObject {
    SG_DECLARE_CLASS(SgListener, SgAVObject)

public:
    // Forward (1, 0, 0), up (0, 1, 0), no listener handle.
    SgListener();
    // Closes the listener handle.
    ~SgListener() override;

    // Opens the listener on `provider`, opening the provider first when needed; a listener opened
    // before is closed. False (no listener handle) when the provider does not open.
    bool Open(SgProvider_Info* provider);
    using SgAVObject::Update;
    // Pushes the world position (z negated), the scaled velocity and the orientation (forward and
    // up turned by the world rotation, z negated) to the library. Nothing without a handle.
    void Update();
    // Closes the listener handle, if any.
    void Close();

    platform::sound::ListenerHandle GetHandle() const { return handle_; }
    const SgVector3& GetForward() const { return forward_; }
    const SgVector3& GetUp() const { return up_; }
    void SetForward(const SgVector3& forward) { forward_ = forward; }
    void SetUp(const SgVector3& up) { up_ = up; }

    // The listener itself: it is not copied.
    SgObject* CreateClone() override { return this; }
    // Record after the SgAVObject part: forward vector, up vector (three floats each).
    void LoadFromStream(SgStream& stream) override;
    // Registers the listener and then the sound system; the answer is the system's.
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgAVObject test and equal vectors.
    bool IsEqualTo(const SgObject* other) const override;

    // The stream's create function: loads into the sound system's listener.
    static void CreateFromStream(SgStream& stream);

private:
    SgVector3 forward_{1.0f, 0.0f, 0.0f};
    SgVector3 up_{0.0f, 1.0f, 0.0f};
    platform::sound::ListenerHandle handle_ = 0;
};

// The library's conventions for placing scene objects, shared by the listener and the sources.
namespace sgsound {
// Position as the library takes it: z negated.
void PushPosition(platform::sound::Handle handle, const SgVector3& position);
// Velocity scaled by 1 / (unit scale x 1000), z negated.
void PushVelocity(platform::sound::Handle handle, const SgVector3& velocity);
// Forward and up turned by `rotation`, z negated.
void PushOrientation(platform::sound::Handle handle, const SgMatrix3x3& rotation, const SgVector3& forward,
                     const SgVector3& up);
}  // namespace sgsound
