/*
 * Gives engine objects an optional name and two counted chains, extra-data records and time
 * controllers, and carries all three through streaming, comparison, viewer output and cloning.
 * Loading reads the name and two link ids, and linking later resolves those ids in the same order,
 * so SaveToStream, LoadFromStream and LinkFromStream must keep the order name, extra data,
 * controllers. Each chain is held through its first element, and the elements link onward through
 * GetNext and SetNext. Clones are named by one process-wide mode, read at the moment of copying.
 */
#include "engine/core/object/SgObjectNET.h"

#include <cstring>

#include "engine/animation/SgTimeController.h"
#include "engine/core/object/SgExtraData.h"
#include "engine/core/object/SgStream.h"

namespace {

// Shared by every clone in the process; it starts as kCloneUnnamed, and any value other than
// kCloneSameName or kCloneDollarSuffix also leaves copies unnamed.
constinit std::uint32_t g_cloneNaming = SgObjectNET::kCloneUnnamed;

}  // namespace

void SgObjectNET::SetCloneNaming(std::uint32_t mode) { g_cloneNaming = mode; }

std::uint32_t SgObjectNET::GetCloneNaming() { return g_cloneNaming; }

SgObjectNET::SgObjectNET() = default;

SgObjectNET::~SgObjectNET() {
    // Controllers that outlive this object (held elsewhere) must not keep pointing at it.
    for (SgTimeController* c = controllers_.Get(); c != nullptr; c = c->GetNext()) {
        if (c->target_ == this) {
            c->target_ = nullptr;
        }
    }
}

void SgObjectNET::SetName(const char* name) {
    if (name != nullptr) {
        name_ = std::string(name);
    } else {
        name_.reset();
    }
}

void SgObjectNET::SetExtraData(SgExtraData* first) { extraData_ = first; }

void SgObjectNET::PrependController(SgTimeController* controller) {
    if (controller == nullptr) {
        return;
    }
    // A controller already in the chain would link back into it.
    for (const SgTimeController* c = controllers_.Get(); c != nullptr; c = c->GetNext()) {
        if (c == controller) {
            return;
        }
    }
    // Counts the controller while it is linked: a fresh controller at count 0 goes to 1 here, to 2
    // when the chain takes it, and back to 1, the chain's own, when this goes out of scope.
    const SgPointer<SgTimeController> held(controller);
    // Linked to the old first controller before the head moves, so the old chain already hangs
    // from the new head when the head is replaced.
    controller->SetNext(controllers_.Get());
    controllers_ = controller;
}

void SgObjectNET::RemoveController(SgTimeController* controller) {
    if (controller == nullptr || !controllers_) {
        return;
    }
    // The controller whose next it is (null when it is the first). A controller that is not in
    // the chain is left alone: taking a reference to it here would destroy one that nobody counts.
    SgTimeController* previous = nullptr;
    if (controllers_.Get() != controller) {
        previous = controllers_.Get();
        while (previous != nullptr && previous->GetNext() != controller) {
            previous = previous->GetNext();
        }
        if (previous == nullptr) {
            return;
        }
    }
    // Held until it is unlinked, so that unlinking cannot destroy it half-way.
    const SgPointer<SgTimeController> held(controller);
    if (previous == nullptr) {
        // The head moves to the next controller before the chain's reference to this one is
        // released; `held` keeps this one alive through that.
        controllers_ = controller->GetNext();
    } else {
        previous->SetNext(controller->GetNext());
    }
    // Once `held` goes out of scope, a controller that only the chain counted is destroyed.
    controller->SetNext(nullptr);
}

void SgObjectNET::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    // A stored length below 1 loads as no name.
    name_ = stream.ReadString();
    // Two ids, first extra data, then controllers; here they are only recorded and counted, and
    // LinkFromStream turns them into objects in this order.
    stream.ReadLinkId();
    stream.ReadLinkId();
}

void SgObjectNET::LinkFromStream(SgStream& stream) {
    SgObject::LinkFromStream(stream);
    // Consumes this object's recorded ids in the order LoadFromStream read them.
    extraData_ = stream.ResolveNextLink<SgExtraData>();
    controllers_ = stream.ResolveNextLink<SgTimeController>();
}

bool SgObjectNET::RegisterForSave(SgStream& stream) {
    if (!SgObject::RegisterForSave(stream)) {
        return false;
    }
    // Reached only when the object was newly registered, so objects shared by several owners
    // register their chains once.
    if (extraData_) {
        extraData_->RegisterForSave(stream);
    }
    if (controllers_) {
        controllers_->RegisterForSave(stream);
    }
    return true;
}

void SgObjectNET::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    // No name and an empty name are both written with length 0, and both load back as no name.
    stream.WriteString(name_);
    stream.WriteLinkId(extraData_.Get());
    stream.WriteLinkId(controllers_.Get());
}

bool SgObjectNET::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    // Assumes that passing the SgObject test makes `other` an SgObjectNET.
    const auto* o = static_cast<const SgObjectNET*>(other);
    if (name_ != o->name_) {
        return false;
    }
    const SgExtraData* a = extraData_.Get();
    const SgExtraData* b = o->extraData_.Get();
    for (; a != nullptr && b != nullptr; a = a->GetNext(), b = b->GetNext()) {
        if (!a->IsEqualTo(b)) {
            return false;
        }
    }
    // One chain still has records after the other ended: two records against three fail here.
    if (a != nullptr || b != nullptr) {
        return false;
    }
    const SgTimeController* c = controllers_.Get();
    const SgTimeController* d = o->controllers_.Get();
    for (; c != nullptr && d != nullptr; c = c->GetNext(), d = d->GetNext()) {
        if (!c->IsEqualTo(d)) {
            return false;
        }
    }
    return c == nullptr && d == nullptr;
}

void SgObjectNET::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringText("m_pName", GetName()));
    for (const SgExtraData* e = extraData_.Get(); e != nullptr; e = e->GetNext()) {
        e->AddViewerStrings(lines);
    }
    for (const SgTimeController* c = controllers_.Get(); c != nullptr; c = c->GetNext()) {
        c->AddViewerStrings(lines);
    }
}

void SgObjectNET::FixupClone() {
    SgObject::FixupClone();
    if (controllers_) {
        controllers_->FixupClone();
    }
}

void SgObjectNET::CopyMembersTo(SgObjectNET* copy) {
    // Pairs source and copy before the chains are cloned.
    RecordClone(this, copy);
    switch (g_cloneNaming) {
        case kCloneSameName:
            copy->name_ = name_;
            break;
        case kCloneDollarSuffix:
            // With kCloneDollarSuffix a source named "Door" gives a copy named "Door$"; an unnamed
            // source gives an unnamed copy.
            copy->name_ = name_ ? std::optional<std::string>(*name_ + "$") : std::nullopt;
            break;
        default:
            copy->name_.reset();
            break;
    }
    // The first record copies the rest of its chain, so the copy keeps the source's order.
    copy->extraData_ = extraData_ ? static_cast<SgExtraData*>(extraData_->CreateClone()) : nullptr;
    copy->controllers_ = controllers_ ? static_cast<SgTimeController*>(controllers_->CreateClone()) : nullptr;
}
