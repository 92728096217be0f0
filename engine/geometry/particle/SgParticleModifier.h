#pragma once
// Base of the objects that act on the live particles of one particle system controller: a singly
// linked chain whose head the controller holds. Each link does its own work on a particle and
// passes the call on to the next. Colliders (SgParticleCollider) are modifiers that form a second
// chain of the controller.

#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"

class SgParticleSystemController;
class SgParticlesData;
struct SgParticleRecord;

class SgParticleModifier : public SgObject {
    SG_DECLARE_CLASS(SgParticleModifier, SgObject)

public:
    ~SgParticleModifier() override;

    SgParticleModifier* GetNext() const { return next_.Get(); }
    void SetNext(SgParticleModifier* next) { next_ = next; }
    // The controller this modifier works for (not counted: the controller holds the chain).
    SgParticleSystemController* GetController() const { return controller_; }
    void SetController(SgParticleSystemController* controller) { controller_ = controller; }

    // Sets the controller and, unless already in its modifier chain, becomes the chain's head.
    virtual void AttachToController(SgParticleSystemController* controller);
    // Leaves the controller's modifier chain (the object is kept alive until it is unlinked).
    virtual void DetachFromController(SgParticleSystemController* controller);
    // Works on one live particle at controller time `time`; false when the particle was removed.
    // The base passes the call on, true at the end of the chain.
    virtual bool ApplyToParticle(float time, SgParticleRecord& particle);
    // Prepares a particle just born; the base passes the call on.
    virtual void InitializeParticle(SgParticleRecord& particle);

    // Record after the SgObject part: next modifier and controller link ids.
    void LoadFromStream(SgStream& stream) override;
    // The next must be a modifier (a cycle fails the load), the controller a particle system
    // controller.
    void LinkFromStream(SgStream& stream) override;
    // Registers this modifier, then its next.
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObject test, a controller on both or neither, and equal nexts when this one has one.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
    // Passes the fix-up down the chain.
    void FixupClone() override;

protected:
    SgParticleModifier() = default;
    // The particle data of the controller's target; null without one.
    SgParticlesData* GetData() const;  // (inline below)
    // Records the pair; the copy's next is a copy of the next (so the whole chain is copied) and
    // its controller the controller's copy when the controller was copied in this clone.
    void CopyMembersTo(SgParticleModifier* copy);

private:
    SgPointer<SgParticleModifier> next_;
    SgParticleSystemController* controller_ = nullptr;
};

#include "engine/geometry/particle/SgParticleSystemController.h"

// Asked once per particle by most modifiers, so it is kept inline.
inline SgParticlesData* SgParticleModifier::GetData() const {
    return controller_ != nullptr ? controller_->GetParticlesData() : nullptr;
}
