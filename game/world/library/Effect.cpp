/*
 * Loads an effect's scene once into a template root, stops all its controllers and takes the
 * latest key time as the effect's duration. Play deep-copies that root for each playing, wraps the
 * copy in an EffectClone and hangs it under a caller's node or the world's dynamic root. It then
 * starts the copy's controllers at the world time. Update, run each frame, deletes clones that
 * have outlived the duration and moves unattached ones by their velocity. The Effect owns its
 * clones, and deleting a clone takes its copy out of the scene.
 */
#include "game/world/library/Effect.h"

#include <algorithm>
#include <vector>

#include "engine/animation/SgTimeController.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgDynamicEffect.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/core/scene/SgNode.h"
#include "framework/data/TGDataReader.h"
#include "framework/trace/TGTrace.h"
#include "game/world/library/EffectClone.h"
#include "game/world/library/GameDataFiles.h"
#include "game/world/mission/WorldServices.h"

namespace {

// Calls visit(controller) for every controller of the object, of its properties and, for a node,
// of its whole subtree.
template <class Visit>
void ForEachController(SgObjectNET& object, Visit&& visit) {
    // The walk is depth first: the object's own controller chain, then each property's, then each
    // child's subtree.
    for (SgTimeController* controller = object.GetControllers(); controller != nullptr;
         controller = controller->GetNext()) {
        visit(*controller);
    }
    // Only AV objects carry properties and children, so for a property the walk ends after its own
    // controllers.
    auto* avObject = SgDynamicCast<SgAVObject>(&object);
    if (avObject == nullptr) {
        return;
    }
    for (SgProperty* property : avObject->GetProperties()) {
        if (property != nullptr) {
            ForEachController(*property, visit);
        }
    }
    // Empty child slots are skipped.
    if (auto* node = SgDynamicCast<SgNode>(avObject)) {
        for (std::uint32_t i = 0; i < node->GetArrayCount(); ++i) {
            if (SgAVObject* child = node->GetAt(i)) {
                ForEachController(*child, visit);
            }
        }
    }
}

}  // namespace

Effect::Effect() = default;

Effect::~Effect() { DeleteAllClones(); }

bool Effect::Load(TGDataReader& reader) {
    const char* name = nullptr;
    const char* file = nullptr;
    // Both strings must read and be non-null. DefaultRadius is left optional.
    if (!reader.ReadString("Name", name) || name == nullptr || !reader.ReadString("Filename", file) ||
        file == nullptr) {
        return false;
    }
    // The name is stored before the scene loads so a load failure trace can name the effect.
    name_ = name;
    if (!LoadScene(file)) {
        return false;
    }
    // When the value is absent defaultRadius_ keeps 0, which turns off radius scaling in Play.
    reader.ReadFloat("DefaultRadius", defaultRadius_);
    return true;
}

bool Effect::LoadScene(const char* file) {
    // Names that could lead outside the installation are rejected and traced by ResolveNamedFile.
    const std::optional<std::string> path = ResolveNamedFile(file, "EffectLibrary");
    if (!path) {
        return false;
    }
    SgStream stream;
    const SgLoadResult result = stream.Load(path->c_str());
    if (!result) {
        TGTRACE(TGASSETMANAGER, "EffectLibrary: effect %s: %s\n", name_.c_str(), result.text.c_str());
        return false;
    }
    // A fresh root is created, and every top-level node found in the stream is gathered under it.
    root_ = new SgNode;
    root_->SetName(kRootName);
    for (std::uint32_t i = 0; i < stream.GetTopObjectCount(); ++i) {
        // Top objects that are not nodes are skipped.
        auto* top = SgDynamicCast<SgNode>(stream.GetTopObject(i));
        if (top == nullptr) {
            continue;
        }
        root_->AttachChild(top);
        // The effects are copied out before DetachAllEffects so the loop does not read a list that
        // detaching empties.
        const std::vector<SgDynamicEffect*> effects(top->GetEffects().begin(), top->GetEffects().end());
        top->DetachAllEffects();
        for (auto it = effects.rbegin(); it != effects.rend(); ++it) {
            root_->AttachEffect(*it);
        }
        for (std::uint32_t c = 0; c < top->GetArrayCount(); ++c) {
            if (const SgAVObject* child = top->GetAt(c)) {
                // Only the first non-null child counts. Since top * child = root * child⁻¹ * child
                // = root, that child ends up with the root's rotation.
                top->SetLocalRotation(root_->GetLocalRotation() * child->GetLocalRotation().Inverse());
                break;
            }
        }
    }
    // Every playing starts its copies' controllers, which then run from that moment.
    float duration = 0.0f;
    // Controllers are stopped and set to APP_INIT so the template never runs on its own. With no
    // controllers the duration stays 0, and clones are removed on the first Update after any time
    // passes.
    ForEachController(*root_, [&duration](SgTimeController& controller) {
        controller.SetAnimType(SgTimeController::APP_INIT);
        controller.Stop();
        duration = std::max(duration, controller.GetHiKeyTime());
    });
    duration_ = duration;
    return true;
}

std::uint32_t Effect::Play(const SgVector3& position, SgNode* node, WorldServices* world, bool attach, float radius,
                           const SgVector3* velocity) {
    // A null root means Load failed, so nothing plays and 0 is returned.
    if (root_ == nullptr) {
        return 0;
    }
    lastWorld_ = world;
    // The deep copy gives each playing its own controllers and transforms. A copy that is not a
    // node is refused.
    auto* copy = SgDynamicCast<SgNode>(root_->Clone());
    if (copy == nullptr) {
        return 0;
    }
    // The clone takes the copy, and its destructor detaches the copy from whatever parent it gets
    // below.
    auto* clone = new EffectClone(copy);
    if (node == nullptr || !attach) {
        SgVector3 place = position;
        SgMatrix3x3 rotation = SgMatrix3x3::IDENTITY;
        if (node != nullptr) {
            const SgXform& frame = node->GetWorldTransform();
            // The position is mapped from the node's space: translation + scale * (rotation *
            // position). For example, a node at (10,0,0) with scale 2, no rotation and position
            // (1,0,0) gives (12,0,0).
            const SgVector3 turned = frame.rotation * position;
            place = {frame.translation.x + frame.scale * turned.x, frame.translation.y + frame.scale * turned.y,
                     frame.translation.z + frame.scale * turned.z};
            rotation = frame.rotation;
        }
        copy->SetLocalTranslation(place);
        copy->SetLocalRotation(rotation);
        // The radius is not used in world space, so these clones always play at scale 1.
        copy->SetLocalScale(1.0f);
        clone->SetVelocity(velocity != nullptr ? *velocity : SgVector3{});
        // Without a world or dynamic root the copy stays unparented, but the clone is still
        // tracked and timed.
        if (SgNode* dynamicRoot = world != nullptr ? world->GetDynamicRoot() : nullptr) {
            dynamicRoot->AttachChild(copy);
        }
    } else {
        // Checking the ratio also rules out a zero or negative radius. For example, default 2 and
        // radius 3 give scale 1.5. Otherwise the template's scale stays. Attached clones keep the
        // zero velocity set by the EffectClone constructor.
        if (defaultRadius_ > 0.0f && radius / defaultRadius_ > 0.0f) {
            copy->SetLocalScale(radius / defaultRadius_);
        }
        copy->SetLocalTranslation(position);
        clone->SetAttached(true);
        node->AttachChild(copy);
    }
    const float time = world != nullptr ? world->GetTime() : 0.0f;
    copy->UpdateProperties();
    copy->UpdateEffects();
    // Controllers start at the same time that is recorded as the start, so the expiry in Update
    // lines up with the animation.
    SgTimeController::StartSubtree(copy, time);
    clone->SetStartTime(time);
    // If the list cannot take the clone, deleting it also detaches its copy from the scene.
    if (!clones_.AddTail(clone)) {
        delete clone;
        return 0;
    }
    return clone->GetObjectId();
}

void Effect::Update(float time, float dt) {
    // GetNext advances the position before the clone can be removed, so removing the current one
    // does not break the walk.
    for (auto position = clones_.GetHeadPosition(); position != nullptr;) {
        EffectClone* clone = clones_.GetNext(position);
        // The limit is strictly greater than the duration. With duration 2 and start 5, a time of
        // 7 keeps the clone and 7.5 removes it.
        if (time - clone->GetStartTime() > duration_) {
            clones_.Remove(clone);
            delete clone;
            continue;
        }
        // Attached clones move with their parent node, so only world-space ones drift.
        if (!clone->IsAttached()) {
            SgNode* root = clone->GetRoot();
            const SgVector3& at = root->GetLocalTranslation();
            const SgVector3& v = clone->GetVelocity();
            // This is a simple Euler step. Velocity (0,1,0) with dt 0.5 raises y by 0.5.
            root->SetLocalTranslation({at.x + v.x * dt, at.y + v.y * dt, at.z + v.z * dt});
        }
    }
}

void Effect::DeleteAllClones() {
    // The head is taken out each time until the list is empty, and each clone is deleted after it
    // leaves the list.
    while (clones_.GetCount() > 0) {
        EffectClone* clone = clones_.GetHeadValue();
        clones_.RemoveAt(0);
        delete clone;
    }
}

EffectClone* Effect::FindClone(std::uint32_t cloneId) const {
    // The search is linear in the number of live clones, and the first id match wins.
    for (auto position = clones_.GetHeadPosition(); position != nullptr;) {
        EffectClone* clone = clones_.GetNext(position);
        if (clone->GetObjectId() == cloneId) {
            return clone;
        }
    }
    return nullptr;
}
