/*
 * Implements the shared behaviour of particle modifiers as links of a singly linked chain. Each
 * link holds a counted pointer to the next link and an uncounted pointer back to its controller.
 * Attaching puts a modifier at the head of the controller's chain, and detaching splices it out.
 * Per-particle calls and clone fix-up travel down the chain by each link calling its next.
 * Streaming writes the next link and the controller as ids. Cloning copies the rest of the chain
 * recursively through CopyMembersTo.
 */
#include "engine/geometry/particle/SgParticleModifier.h"

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleSystemController.h"

SgParticleModifier::~SgParticleModifier() {
    // Release the rest of the chain iteratively, so that a long chain does not recurse.
    SgPointer<SgParticleModifier> next = std::move(next_);
    // Only links held by this chain alone (reference count 1) are unlinked. Each step moves a
    // link's next out before that link's last pointer is dropped, so the link's destructor finds
    // next_ empty and does not recurse. A link that is also held elsewhere stops the loop and
    // keeps its tail.
    while (next && next->GetRefCount() == 1) {
        SgPointer<SgParticleModifier> after = std::move(next->next_);
        next = std::move(after);
    }
}

void SgParticleModifier::AttachToController(SgParticleSystemController* controller) {
    // The controller is set even when the modifier turns out to be in the chain already.
    controller_ = controller;
    if (controller == nullptr) {
        return;
    }
    // A linear scan, so that a modifier already in the chain is not added a second time, which
    // would close a cycle.
    for (SgParticleModifier* m = controller->GetModifiers(); m != nullptr; m = m->GetNext()) {
        if (m == this) {
            return;
        }
    }
    // The modifier is put at the head, so it runs before the modifiers attached earlier. Any next
    // it had before is replaced.
    next_ = controller->GetModifiers();
    controller->SetModifiers(this);
}

void SgParticleModifier::DetachFromController(SgParticleSystemController* controller) {
    if (controller == nullptr) {
        return;
    }
    // The controller's head or a previous link's next may be the last counted pointer to this
    // object. Resetting it without this self-reference would destroy the object while next_ is
    // still read below.
    const SgPointer<SgParticleModifier> self(this);
    if (controller->GetModifiers() == this) {
        controller->SetModifiers(next_.Get());
    } else {
        // Only the first link that points at this one is relinked.
        for (SgParticleModifier* m = controller->GetModifiers(); m != nullptr; m = m->GetNext()) {
            if (m->GetNext() == this) {
                m->SetNext(next_.Get());
                break;
            }
        }
    }
    next_ = nullptr;
    // The back-pointer is cleared only when this was the controller being left.
    if (controller_ == controller) {
        controller_ = nullptr;
    }
}

bool SgParticleModifier::ApplyToParticle(float time, SgParticleRecord& particle) {
    // A chain's result is its last link's; with no next the base reports that the particle
    // survives.
    return next_ ? next_->ApplyToParticle(time, particle) : true;
}

void SgParticleModifier::InitializeParticle(SgParticleRecord& particle) {
    if (next_) {
        next_->InitializeParticle(particle);
    }
}

void SgParticleModifier::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    // The order must match SaveToStream: next, then controller.
    stream.ReadLinkId();
    // The controller holds its modifiers; a modifier only points back.
    stream.ReadUncountedLinkId();
}

void SgParticleModifier::LinkFromStream(SgStream& stream) {
    SgObject::LinkFromStream(stream);
    SgParticleModifier* next = stream.ResolveNextLink<SgParticleModifier>();
    // A next that the stream refuses is not stored, so a cycle never becomes counted pointers that
    // hold each other.
    if (next != nullptr && stream.AcceptChainLink(this, next)) {
        next_ = next;
    }
    controller_ = stream.ResolveNextLink<SgParticleSystemController>();
}

bool SgParticleModifier::RegisterForSave(SgStream& stream) {
    if (!SgObject::RegisterForSave(stream)) {
        return false;
    }
    if (next_) {
        // Recursion registers the whole chain, so each next id written by SaveToStream names a
        // saved object.
        next_->RegisterForSave(stream);
    }
    return true;
}

void SgParticleModifier::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteLinkId(next_.Get());
    stream.WriteLinkId(controller_);
}

bool SgParticleModifier::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgParticleModifier*>(other);
    // Compares only whether each has a controller, not which controller.
    if ((controller_ == nullptr) != (o->controller_ == nullptr)) {
        return false;
    }
    // When this has no next, the other's next is not examined. When it has one, the other's next
    // is passed on and may be null.
    return !next_ || next_->IsEqualTo(o->next_.Get());
}

void SgParticleModifier::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringPointer("m_spNext", next_.Get()));
    lines.push_back(SgViewerStringPointer("m_pkTarget", controller_));
}

void SgParticleModifier::FixupClone() {
    if (next_) {
        next_->FixupClone();
    }
}

void SgParticleModifier::CopyMembersTo(SgParticleModifier* copy) {
    // Recorded first, so the pair can be found through FindClone while the rest of the chain is
    // cloned and fixed up.
    RecordClone(this, copy);
    if (next_) {
        // Recursive: each link's CreateClone copies its own next in turn.
        copy->next_ = static_cast<SgParticleModifier*>(next_->CreateClone());
    }
    if (controller_ != nullptr) {
        // A copy made without its controller works for no controller (it is in no chain of it).
        copy->controller_ = static_cast<SgParticleSystemController*>(FindClone(controller_));
    }
}
