/*
 * Interior scene-graph node. It holds an array of reference-holding child slots, which may be
 * empty, and an ordered list of dynamic effects, and keeps each child's parent link in step on
 * every attach, detach and replace. Traversals for controllers, transforms, bounds, properties,
 * effects, culling, picking and vertex or normal data walk the slots in order and skip empty ones.
 * Collision queries descend through this node's children and through the other object's children
 * as both sides' propagation modes allow. Cloning, saving and the load-then-link pair rebuild
 * children and effects; linking rejects cycles and trees deeper than kMaxLoadedLevels.
 */
#include "engine/core/scene/SgNode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgDynamicEffect.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgScenePicker.h"

namespace {

// Number of ancestors of `object`.
std::uint32_t DepthOf(const SgAVObject* object) {
    // A root counts 0; each parent step adds one.
    std::uint32_t depth = 0;
    for (const SgNode* p = object->GetParent(); p != nullptr; p = p->GetParent()) {
        ++depth;
    }
    return depth;
}

// Whether the subtree of `root` reaches `levels` levels below it (walked without recursion, and
// no deeper than needed).
bool ReachesDepth(const SgAVObject* root, std::uint32_t levels) {
    // An explicit stack keeps the check's own call depth flat however deep the subtree is.
    struct Item {
        const SgAVObject* object;
        std::uint32_t level;
    };
    std::vector<Item> pending{{root, 0}};
    while (!pending.empty()) {
        const Item item = pending.back();
        pending.pop_back();
        // Returns as soon as any object sits `levels` below the root; with `levels` 0 the root
        // itself answers true.
        if (item.level >= levels) {
            return true;
        }
        // Objects that are not nodes have no children; the loop condition covers the null cast.
        const SgNode* node = SgDynamicCast<SgNode>(item.object);
        for (std::uint32_t i = 0; node != nullptr && i < node->GetArrayCount(); ++i) {
            if (const SgAVObject* child = node->GetAt(i)) {
                pending.push_back({child, item.level + 1});
            }
        }
    }
    return false;
}

}  // namespace

bool SgNode::FitsLoadedDepth(const SgAVObject* child) const {
    // The child sits at level depth + 2; whatever lies r levels below it at level depth + 2 + r.
    const std::uint32_t depth = DepthOf(this);
    // With a limit of 5 and depth 1, the child sits at level 3 and may carry at most 2 levels
    // below it, so ReachesDepth(child, 3) rejects a subtree 3 deep. The first test short-circuits,
    // which keeps the subtraction from wrapping below zero.
    return depth + 2 <= kMaxLoadedLevels && !ReachesDepth(child, kMaxLoadedLevels - depth - 1);
}

// A new node counts as having a bound until MergeChildBounds finds no child with one.
SgNode::SgNode() : children_(1, 1) { SetFlags(static_cast<std::uint16_t>(GetFlags() | kHasBoundBit)); }

SgNode::~SgNode() {
    DetachAllEffects();
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            // The parent link is cleared before the slot releases its reference, so a child still
            // held elsewhere never points at a destroyed parent.
            child->parent_ = nullptr;
            children_.SetAt(i, nullptr);  // releases the child
        }
    }
}

// --- Children ---------------------------------------------------------------------------------------

bool SgNode::CanAttach(const SgAVObject* child) const {
    if (child == nullptr) {
        return false;
    }
    // Walks this node and all its ancestors; attaching any of them below this node would make a
    // cycle.
    for (const SgNode* node = this; node != nullptr; node = node->GetParent()) {
        if (node == child) {
            return false;
        }
    }
    return true;
}

bool SgNode::AttachChild(SgAVObject* child, bool useFirstFreeSlot) {
    if (!CanAttach(child)) {
        return false;
    }
    // Held, so that leaving its previous parent cannot destroy it.
    const SgPointer<SgAVObject> held(child);
    child->SetParent(this);
    if (useFirstFreeSlot) {
        children_.InsertAtFirstFree(held);
    } else {
        children_.Add(held);
    }
    return true;
}

SgPointer<SgAVObject> SgNode::DetachChild(SgAVObject* child) {
    if (child == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        // Compares by identity and detaches only the first slot holding that object.
        if (children_.GetAt(i).Get() == child) {
            return DetachChildAt(i);
        }
    }
    return nullptr;
}

SgPointer<SgAVObject> SgNode::DetachChildAt(std::uint32_t index) {
    // An index past the end or an empty slot yields null and changes nothing.
    if (index >= children_.GetSize() || !children_.GetAt(index)) {
        return nullptr;
    }
    // The returned pointer keeps the child alive after the slot gives up its reference.
    SgPointer<SgAVObject> child = children_.RemoveAt(index);
    child->parent_ = nullptr;
    return child;
}

SgPointer<SgAVObject> SgNode::SetAt(std::uint32_t index, SgAVObject* child) {
    // A null child is allowed and simply empties the slot.
    if (child != nullptr && !CanAttach(child)) {
        return nullptr;
    }
    // The sum is taken in 64 bits so it cannot wrap: index 0xFFFFFFF0 with a grow-by of 0x20
    // exceeds the 32-bit range and is refused.
    if (index >= children_.GetCapacity() && std::uint64_t{index} + children_.GetGrowBy() > 0xFFFFFFFFu) {
        return nullptr;  // the array cannot grow that far
    }
    // Held before it leaves its previous parent, which may hold the only other reference.
    const SgPointer<SgAVObject> held(child);
    if (SgAVObject* old = GetAt(index)) {
        // Clearing the old parent link before SetParent matters when the same child is set again
        // at its own index: the link is cleared, then restored.
        old->parent_ = nullptr;
    }
    if (child != nullptr) {
        child->SetParent(this);
    }
    return children_.SetAt(index, held);
}

void SgNode::UpdateUpward() {
    // Each level only merges its children's current bounds, so siblings of the changed branch must
    // already be up to date.
    UpdateWorldBound();
    if (SgNode* parent = GetParent()) {
        parent->UpdateUpward();
    }
}

// --- Effects ----------------------------------------------------------------------------------------

bool SgNode::HasEffect(const SgDynamicEffect* effect) const {
    return std::find(effects_.begin(), effects_.end(), effect) != effects_.end();
}

void SgNode::AttachEffect(SgDynamicEffect* effect) {
    if (effect == nullptr || HasEffect(effect)) {
        return;
    }
    // The newest effect goes to the head of the list, and HasEffect keeps duplicates out; the
    // effect is then told about this node.
    effects_.insert(effects_.begin(), effect);
    effect->AttachAffectedNode(this);
}

void SgNode::DetachEffect(SgDynamicEffect* effect) {
    const auto it = std::find(effects_.begin(), effects_.end(), effect);
    // A null effect or one not in the list does nothing.
    if (effect == nullptr || it == effects_.end()) {
        return;
    }
    effects_.erase(it);
    effect->DetachAffectedNode(this);
}

void SgNode::DetachAllEffects() {
    while (!effects_.empty()) {
        SgDynamicEffect* first = effects_.front();
        // The entry is removed before the effect is told, so the list is already consistent during
        // DetachAffectedNode.
        effects_.erase(effects_.begin());
        first->DetachAffectedNode(this);
    }
}

// --- Traversals -------------------------------------------------------------------------------------

void SgNode::UpdateControllers(float time) {
    // Runs every controller in the subtree without recomputing transforms or bounds;
    // UpdateDownward does both.
    SgAVObject::UpdateControllers(time);
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            child->UpdateControllers(time);
        }
    }
}

void SgNode::UpdateDownward(float time, bool updateControllers) {
    if (updateControllers) {
        // The node's own controllers only: each child runs its own in its downward update.
        SgAVObject::UpdateControllers(time);
    }
    // Order matters: own controllers first, then the world transform the children build on, then
    // the children, and the bound merge only after their bounds are fresh.
    ComputeWorldTransform();
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            child->UpdateDownward(time, updateControllers);
        }
    }
    MergeChildBounds();
}

void SgNode::UpdateWorldBound() { MergeChildBounds(); }

void SgNode::MergeChildBounds() {
    bool found = false;
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        const SgAVObject* child = children_.GetAt(i).Get();
        if (child == nullptr || !child->HasBound()) {
            continue;
        }
        // Example: slots [empty, A without bound, B, C] give B's bound merged with C's.
        if (found) {
            WorldBound().Merge(child->GetWorldBound());
        } else {
            WorldBound() = child->GetWorldBound();
            found = true;
        }
    }
    // Without a contributing child the bound keeps its previous value.
    SetFlags(static_cast<std::uint16_t>(found ? (GetFlags() | kHasBoundBit) : (GetFlags() & ~kHasBoundBit)));
}

void SgNode::ApplyTransform(const SgMatrix3x3& rotation, const SgVector3& translation, bool inLocalFrame) {
    SgMatrix3x3 childRotation = rotation;
    SgVector3 childTranslation = translation;
    // A transform given in the parent's frame is re-expressed in this node's frame: the rotation
    // is conjugated by the local rotation and the translation has the local scale divided out.
    // Children then always receive it as local.
    if (inLocalFrame) {
        const SgMatrix3x3& r = GetLocalRotation();
        const SgVector3& t = GetLocalTranslation();
        childRotation = r.TransposeTimes(rotation * r);
        childTranslation = SgVectorTimesMatrix(rotation * t + translation - t, r) * (1.0f / GetLocalScale());
    }
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            child->ApplyTransform(childRotation, childTranslation, true);
        }
    }
}

// Each forwarder calls the same method on every non-empty child in slot order and does nothing on
// the node itself.
#define SG_NODE_FORWARD(Operation, Parameters, Arguments)         \
    void SgNode::Operation Parameters {                           \
        for (std::uint32_t i = 0; i < children_.GetSize(); ++i) { \
            if (SgAVObject* child = children_.GetAt(i).Get()) {   \
                child->Operation Arguments;                       \
            }                                                     \
        }                                                         \
    }

SG_NODE_FORWARD(CreateWorldVertices, (), ())
SG_NODE_FORWARD(UpdateWorldVertices, (), ())
SG_NODE_FORWARD(DestroyWorldVertices, (), ())
SG_NODE_FORWARD(CreateWorldNormals, (), ())
SG_NODE_FORWARD(UpdateWorldNormals, (), ())
SG_NODE_FORWARD(DestroyWorldNormals, (), ())
SG_NODE_FORWARD(CreateCollisionTree, (std::uint32_t leafThreshold), (leafThreshold))
SG_NODE_FORWARD(DestroyCollisionTree, (), ())

#undef SG_NODE_FORWARD

SgAVObject* SgNode::GetObjectByName(const char* name) {
    // The node's own name is tried first, then children depth-first in slot order; the first match
    // wins.
    if (SgAVObject* found = SgAVObject::GetObjectByName(name)) {
        return found;
    }
    // A null name is passed only to the base test; children are not searched for it.
    if (name == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            if (SgAVObject* found = child->GetObjectByName(name)) {
                return found;
            }
        }
    }
    return nullptr;
}

void SgNode::UpdatePropertiesDownward(SgPropertyBundle* state) {
    const SgPointer<SgPropertyBundle> pushed = PushLocalProperties(state, true);
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            child->UpdatePropertiesDownward(pushed);
        }
    }
}

SgPointer<SgEffectState> SgNode::PushLocalEffects(SgEffectState* state, bool copy) const {
    // Without effects the incoming state, possibly null, is passed on unchanged and shared by the
    // children.
    if (effects_.empty()) {
        return state;
    }
    SgPointer<SgEffectState> result;
    if (state == nullptr) {
        result = new SgEffectState;
    } else {
        // With copy set, this node's effects go into a fresh copy, so the caller's state, which
        // siblings may share, stays as it was; without it they are added to the given state
        // itself.
        result = copy ? state->Copy() : state;
    }
    for (SgDynamicEffect* effect : effects_) {
        result->AddEffect(effect);
    }
    return result;
}

void SgNode::UpdateEffectsDownward(SgEffectState* state) {
    const SgPointer<SgEffectState> pushed = PushLocalEffects(state, true);
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            child->UpdateEffectsDownward(pushed);
        }
    }
}

void SgNode::OnVisible(SgCamera& camera) {
    // A node with no bound skips its whole subtree.
    if (!HasBound()) {
        return;
    }
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        // Held: drawing may run game code that detaches children.
        if (const SgPointer<SgAVObject> child = children_.GetAt(i)) {
            child->Cull(camera);
        }
    }
}

void SgNode::UpdateWorldABV() {
    SgAVObject::UpdateWorldABV();
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            child->UpdateWorldABV();
        }
    }
}

// --- Collision descent ------------------------------------------------------------------------------

bool SgNode::TestCollisions(float timeStep, const SgCollisionParticipant& self, const SgCollisionParticipant& other) {
    return Collide(Descent::Test, timeStep, self, other) != 0;
}

int SgNode::FindCollisions(float timeStep, const SgCollisionParticipant& self, const SgCollisionParticipant& other) {
    return Collide(Descent::Find, timeStep, self, other);
}

int SgNode::Collide(Descent kind, float timeStep, const SgCollisionParticipant& self,
                    const SgCollisionParticipant& other) {
    // Without other geometry there is nothing to test against.
    SgAVObject* otherObject = other.geometry;
    if (otherObject == nullptr) {
        return 0;
    }
    const auto ask = [&](SgAVObject& object, const SgCollisionParticipant& a, const SgCollisionParticipant& b) {
        return kind == Descent::Test ? (object.TestCollisions(timeStep, a, b) ? 1 : 0)
                                     : object.FindCollisions(timeStep, a, b);
    };
    const CollisionPropagation mine = GetCollisionPropagation();
    const CollisionPropagation theirs = otherObject->GetCollisionPropagation();
    // NONE or CONTINUE on the other side means it is tested as a whole at this level rather than
    // by its own triangles or boxes.
    const bool otherStops = theirs == NONE || theirs == CONTINUE;

    if (TestCollision(timeStep, *otherObject)) {
        switch (mine) {
            case NONE:
                // NONE treats this node as a unit: either both units meet here, or the other
                // object runs its own test with the roles swapped.
                return otherStops ? ReportContact(kind, timeStep, self, other) : ask(*otherObject, other, self);
            case CONTINUE:
                if (otherStops) {
                    return ReportContact(kind, timeStep, self, other);
                }
                if (ask(*otherObject, other, self) != 0) {
                    return 1;
                }
                // Example: mine CONTINUE, theirs USE_TRIANGLES and the bounds meet, so the other
                // tests against this node with swapped roles; if that finds nothing, each child
                // node of this node is tried.
                return DescendOwnChildren(kind, timeStep, self, other, true);
            case USE_TRIANGLES:
            case USE_OBBS:
                // These modes hand the work to every child, leaves included, then to the other's
                // child nodes when it continues.
                if (DescendOwnChildren(kind, timeStep, self, other, false) != 0) {
                    return 1;
                }
                return theirs == CONTINUE ? DescendOtherChildren(kind, timeStep, self, other) : 0;
        }
        return 0;
    }
    // Even when the bounds do not meet, CONTINUE still descends into this node's child nodes.
    if (mine == CONTINUE && DescendOwnChildren(kind, timeStep, self, other, true) != 0) {
        return 1;
    }
    return theirs == CONTINUE ? DescendOtherChildren(kind, timeStep, self, other) : 0;
}

int SgNode::ReportContact(Descent kind, float timeStep, const SgCollisionParticipant& self,
                          const SgCollisionParticipant& other) {
    if (kind == Descent::Test) {
        // For a plain test the bound-level contact is the answer; no contact details are computed.
        return 1;
    }
    SgCollisionRecord record;
    record.object0 = self.object;
    record.object1 = other.object;
    record.geometry0 = this;
    record.geometry1 = other.geometry;
    // FindCollision fills the time, point and both normals; false means no contact within the time
    // step.
    if (!FindCollision(timeStep, *other.geometry, record.time, record.point, true, record.normal0, record.normal1)) {
        return 0;
    }
    return InvokeCollisionCallbacks(record) ? 1 : 0;
}

int SgNode::DescendOwnChildren(Descent kind, float timeStep, const SgCollisionParticipant& self,
                               const SgCollisionParticipant& other, bool nodesOnly) {
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        const SgPointer<SgAVObject> child = children_.GetAt(i);
        // With nodesOnly, leaf geometry is skipped, so CONTINUE descends only into sub-nodes.
        if (!child || (nodesOnly && !child->IsDerivedFrom(SgNode::kClassInfo))) {
            continue;
        }
        // Only the geometry changes; the participant's object stays the same, so records still
        // name the original objects.
        SgCollisionParticipant part = self;
        part.geometry = child;
        const int answer = kind == Descent::Test ? (child->TestCollisions(timeStep, part, other) ? 1 : 0)
                                                 : child->FindCollisions(timeStep, part, other);
        if (answer != 0) {
            return 1;
        }
    }
    return 0;
}

int SgNode::DescendOtherChildren(Descent kind, float timeStep, const SgCollisionParticipant& self,
                                 const SgCollisionParticipant& other) {
    // If the other geometry is not a node, it has no children to descend into.
    const SgPointer<SgNode> otherNode = SgDynamicCast<SgNode>(other.geometry);
    if (!otherNode) {
        return 0;
    }
    for (std::uint32_t i = 0; i < otherNode->GetArrayCount(); ++i) {
        SgAVObject* child = otherNode->GetAt(i);
        if (child == nullptr || !child->IsDerivedFrom(SgNode::kClassInfo)) {
            continue;
        }
        SgCollisionParticipant part = other;
        part.geometry = child;
        // Calls this node's own query against each child node of the other, so the whole Collide
        // decision repeats one level down on their side.
        const int answer = kind == Descent::Test ? (TestCollisions(timeStep, self, part) ? 1 : 0)
                                                 : FindCollisions(timeStep, self, part);
        if (answer != 0) {
            return 1;
        }
    }
    return 0;
}

// --- Picking ----------------------------------------------------------------------------------------

bool SgNode::FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) {
    // App-culled subtrees are skipped only when the picker asks for that.
    if (picker.observeAppCulled && GetAppCulled()) {
        return false;
    }
    if (!RayHitsWorldBound(origin, direction)) {
        return false;
    }
    // Bound-only first-hit picking takes the node itself as the hit; children are not visited.
    if (picker.intersectMode == SgScenePicker::BOUND_ONLY && picker.pickMode == SgScenePicker::FIND_FIRST) {
        picker.AddHit(new SgPickHit(this), true);
        return true;
    }
    bool hit = false;
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        const SgPointer<SgAVObject> child = children_.GetAt(i);
        if (child && child->FindIntersections(origin, direction, picker)) {
            hit = true;
            // Stops after the first child that hit once the picker has a hit and wants only the
            // first.
            if (picker.StopsAtFirstHit() && picker.GetHitCount() > 0) {
                return true;
            }
        }
    }
    return hit;
}

// --- Engine object operations -----------------------------------------------------------------------

SgObject* SgNode::CreateClone() {
    auto* copy = new SgNode;
    CopyMembersTo(copy);
    return copy;
}

void SgNode::CopyMembersTo(SgNode* copy) {
    SgAVObject::CopyMembersTo(copy);
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        SgAVObject* child = children_.GetAt(i).Get();
        // Empty slots are set too, so the copy keeps the same size.
        copy->SetAt(i, child != nullptr ? static_cast<SgAVObject*>(child->CreateClone()) : nullptr);
    }
}

void SgNode::FixupClone() {
    SgAVObject::FixupClone();
    if (!effects_.empty()) {
        // Effects that were themselves cloned are replaced by their copies; any other effect is
        // shared between the original and the copy.
        if (auto* copy = static_cast<SgNode*>(FindClone(this))) {
            // From the last to the first, each put at the head, so the copy lists them in the
            // same order.
            for (auto it = effects_.rbegin(); it != effects_.rend(); ++it) {
                auto* effectCopy = static_cast<SgDynamicEffect*>(FindClone(*it));
                copy->AttachEffect(effectCopy != nullptr ? effectCopy : *it);
            }
        }
    }
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            child->FixupClone();
        }
    }
}

void SgNode::LoadFromStream(SgStream& stream) {
    SgAVObject::LoadFromStream(stream);
    SgStreamLinkRecord& record = stream.GetLinkRecord();
    std::uint32_t childCount = 0;
    // CheckCount, at 4 bytes per link id, keeps the count within what the stream can hold. The
    // child count, then the effect count, is recorded so LinkFromStream takes them back in that
    // order.
    if (!stream.ReadUInt32(childCount) || !stream.CheckCount(childCount, sizeof(std::uint32_t))) {
        return;
    }
    record.AddLinkId(childCount);
    for (std::uint32_t i = 0; i < childCount; ++i) {
        if (!stream.ReadLinkId()) {
            return;
        }
    }
    std::uint32_t effectCount = 0;
    if (!stream.ReadUInt32(effectCount) || !stream.CheckCount(effectCount, sizeof(std::uint32_t))) {
        return;
    }
    record.AddLinkId(effectCount);
    for (std::uint32_t i = 0; i < effectCount; ++i) {
        if (!stream.ReadLinkId()) {
            return;
        }
    }
}

void SgNode::LinkFromStream(SgStream& stream) {
    SgAVObject::LinkFromStream(stream);
    if (stream.HasFailed()) {
        return;
    }
    SgStreamLinkRecord& record = stream.GetLinkRecord();
    const std::uint32_t childCount = record.TakeLinkId();
    // SgLinkIdNone means no count was recorded; otherwise capacity is raised once to fit every
    // child before the slots are filled.
    if (childCount != SgLinkIdNone && childCount > children_.GetCapacity()) {
        children_.SetCapacity(childCount);
    }
    for (std::uint32_t i = 0; i < childCount && childCount != SgLinkIdNone; ++i) {
        // A resolved link may be null, which SetAt keeps as an empty slot at the same index.
        SgAVObject* child = stream.ResolveNextLink<SgAVObject>();
        if (stream.HasFailed()) {
            return;
        }
        // A node listing itself or one of its ancestors would form a cycle, so the load fails.
        if (child != nullptr && !CanAttach(child)) {
            stream.Fail("a node lists itself or one of its ancestors as a child");
            return;
        }
        // Depth is checked per child against the tree built so far.
        if (child != nullptr && !FitsLoadedDepth(child)) {
            stream.Fail("a node tree has more than " + std::to_string(kMaxLoadedLevels) + " levels");
            return;
        }
        SetAt(i, child);
    }
    const std::uint32_t effectCount = record.TakeLinkId();
    // All effects are resolved before any is attached, so a failure partway attaches none.
    std::vector<SgDynamicEffect*> linked;
    for (std::uint32_t i = 0; i < effectCount && effectCount != SgLinkIdNone; ++i) {
        linked.push_back(stream.ResolveNextLink<SgDynamicEffect>());
        if (stream.HasFailed()) {
            return;
        }
    }
    // From the last to the first, each put at the head, so the list ends in file order.
    for (auto it = linked.rbegin(); it != linked.rend(); ++it) {
        // AttachEffect skips null and duplicate effects.
        AttachEffect(*it);
    }
}

bool SgNode::RegisterForSave(SgStream& stream) {
    // When the base refuses registration, children and effects are not visited again, so shared
    // subtrees are registered once.
    if (!SgAVObject::RegisterForSave(stream)) {
        return false;
    }
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        if (SgAVObject* child = children_.GetAt(i).Get()) {
            child->RegisterForSave(stream);
        }
    }
    for (SgDynamicEffect* effect : effects_) {
        effect->RegisterForSave(stream);
    }
    return true;
}

void SgNode::SaveToStream(SgStream& stream) {
    SgAVObject::SaveToStream(stream);
    // The slot count includes empty slots, each written as the link id of null, so loading
    // restores the same indices.
    stream.WriteUInt32(children_.GetSize());
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        stream.WriteLinkId(children_.GetAt(i).Get());
    }
    stream.WriteUInt32(GetEffectCount());
    for (const SgDynamicEffect* effect : effects_) {
        stream.WriteLinkId(effect);
    }
}

bool SgNode::IsEqualTo(const SgObject* other) const {
    if (!SgAVObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgNode*>(other);
    // Counts are compared first. Children are then matched slot by slot, with empty slots matching
    // only empty slots, and effects in list order.
    if (HasBound() != o->HasBound() || children_.GetSize() != o->children_.GetSize() ||
        effects_.size() != o->effects_.size()) {
        return false;
    }
    for (std::uint32_t i = 0; i < children_.GetSize(); ++i) {
        const SgAVObject* a = children_.GetAt(i).Get();
        const SgAVObject* b = o->children_.GetAt(i).Get();
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->IsEqualTo(b))) {
            return false;
        }
    }
    for (std::size_t i = 0; i < effects_.size(); ++i) {
        if (!effects_[i]->IsEqualTo(o->effects_[i])) {
            return false;
        }
    }
    return true;
}

void SgNode::AddViewerStrings(SgViewerStrings& lines) const {
    SgAVObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    // m_bVisual shows the has-bound flag.
    lines.push_back(SgViewerStringBool("m_bVisual", HasBound()));
    for (std::size_t i = 0; i < effects_.size(); ++i) {
        const std::string label = "effect[" + std::to_string(i) + "]";
        lines.push_back(SgViewerStringText(label.c_str(), effects_[i]->GetName()));
    }
}
