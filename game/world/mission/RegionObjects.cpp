// The mission world's objects: made from the named nodes of the environment scenes, entered under
// unique names and handles, handed their scripts, and taken out again.

#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/animation/SgTextKeyExtraData.h"
#include "framework/trace/TGTrace.h"
#include "game/world/Globals.h"
#include "game/world/library/Model.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/PlayerObj.h"
#include "platform/AsciiCase.h"

namespace {

// Compared ignoring ASCII case, so "camera_1" matches as well.
constexpr const char* kCameraPrefix = "Camera";
// Keyframe objects made from unclaimed groups cannot be destroyed and have this life.
constexpr float kKeyframeLife = 1000.0f;
// Extra-data records looked at on one node at most (chains read from files are shorter).
constexpr int kMaxExtraData = 1024;

// A node name's type prefix (the text before the first "_", at most 255 characters) and number
// (the decimal digits after it; 0 without any).
struct NodeName {
    std::string prefix;
    std::int32_t number = 0;
};

// For example, "Enemy_12b" gives prefix "Enemy" and number 12, while "Door" gives the whole name
// (cut to kMaxNameLength) and 0. The value is clamped to INT32_MAX as digits are read, so long
// digit runs cannot overflow.
NodeName SplitName(std::string_view name) {
    NodeName split;
    const std::size_t underscore = name.find('_');
    split.prefix = std::string(name.substr(0, std::min(underscore, Region::kMaxNameLength)));
    if (underscore == std::string_view::npos) {
        return split;
    }
    std::int64_t value = 0;
    for (std::size_t i = underscore + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = std::min<std::int64_t>(value * 10 + (name[i] - '0'), INT32_MAX);
    }
    split.number = static_cast<std::int32_t>(value);
    return split;
}

// Keys of objects_ are lowercased, so name lookups ignore ASCII case.
std::string LowerCase(std::string text) {
    platform::LowerAsciiInPlace(text);
    return text;
}

// The first child that is there.
SgAVObject* FirstChild(const SgNode& node) {
    for (std::uint32_t i = 0; i < node.GetArrayCount(); ++i) {
        if (SgAVObject* child = node.GetAt(i)) {
            return child;
        }
    }
    return nullptr;
}

// The camera a camera node carries: the first child of its first child.
SgCamera* CarriedCamera(const SgNode& node) {
    const auto* mount = SgDynamicCast<SgNode>(FirstChild(node));
    return mount != nullptr ? SgDynamicCast<SgCamera>(FirstChild(*mount)) : nullptr;
}

// A snapshot of the non-empty children, taken before the walk changes the node.
std::vector<SgPointer<SgAVObject>> ChildrenOf(const SgNode& node) {
    std::vector<SgPointer<SgAVObject>> children;
    for (std::uint32_t i = 0; i < node.GetArrayCount(); ++i) {
        if (SgAVObject* child = node.GetAt(i)) {
            children.emplace_back(child);
        }
    }
    return children;
}

}  // namespace

// Children are handled before their parent's list is read, so inner nodes are made first. Each
// named child becomes a camera, an object of the type its prefix names, or, at the top level with
// children, an indestructible keyframe object. Any other node stays as scenery.
void Region::CreateObjectsFromScene(SgNode& node, bool topLevel) {
    // The walk moves nodes to the world's roots as it goes: it works on lists of the children as
    // they were.
    for (const SgPointer<SgAVObject>& child : ChildrenOf(node)) {
        if (auto* inner = SgDynamicCast<SgNode>(child.Get())) {
            CreateObjectsFromScene(*inner, false);
        }
    }
    for (const SgPointer<SgAVObject>& child : ChildrenOf(node)) {
        auto* named = SgDynamicCast<SgNode>(child.Get());
        if (named == nullptr || named->GetName() == nullptr) {
            continue;
        }
        const NodeName split = SplitName(named->GetName());
        if (platform::EqualsIgnoringAsciiCase(split.prefix, kCameraPrefix)) {
            TakeCamera(*named, split.number);
            continue;
        }
        BaseObj* object = types_ != nullptr ? types_->CreateObject(split.prefix.c_str(), this) : nullptr;
        if (object != nullptr) {
            // A pick-up keeps its own model and only takes the node's world position.
            if (auto* pickUp = TGObjectCast<GrabbableObj>(object); pickUp != nullptr) {
                if (SgNode* root = pickUp->GetRootNode()) {
                    root->SetLocalTranslation(named->GetWorldTranslation());
                }
            } else if (Model* model = object->GetModel()) {
                // The named node becomes the model's root and keeps the model's own scene below it.
                named->AttachChild(model->GetRoot());
                model->SetScene(named, false, false);
                named->SetCollisionPropagation(SgAVObject::NONE);
            } else {
                auto own = std::make_unique<Model>(models_);
                own->SetScene(named, true, false);
                object->SetModel(std::move(own), 1);
            }
            // Once the handles have wrapped to 0, objects are still added but have no handle.
            if (nextHandle_ != 0) {
                RegisterHandle(*object, nextHandle_);
                nextHandle_ = static_cast<std::uint16_t>(nextHandle_ + 1);
            } else {
                TGTRACE(TGTRACE_GAME_GENERAL, "Region: no handle is left for %s\n", named->GetName());
            }
            object->SetName(named->GetName());
            object->SetAttachToScene(topLevel);
            AddObject(*object, false);
            // Keyframe objects stay inactive and wait in the list for PrepareKeyframeObjects.
            if (object->IsA(KeyframeObj::TYPE_ID)) {
                object->SetActive(false);
                unpreparedKeyframes_.push_back(object->GetObjectId());
            }
            continue;
        }
        if (topLevel && named->GetChildCount() > 0) {
            auto model = std::make_unique<Model>(models_);
            model->SetScene(named, true, false);
            auto* scripted = new KeyframeObj;
            scripted->SetModel(std::move(model), 1);
            scripted->SetName(named->GetName());
            scripted->SetAttachToScene(true);
            scripted->SetLife(kKeyframeLife);
            scripted->SetDestructibility(BaseObj::INDESTRUCTIBLE);
            AddObject(*scripted, false);
            unpreparedKeyframes_.push_back(scripted->GetObjectId());
        }
    }
}

// Camera 1 becomes the main camera with its own and its mount's rotation reset, and the node goes
// under the render root even without a camera. Camera 2 is detached from its mount. Other numbers
// are ignored.
void Region::TakeCamera(SgNode& node, std::int32_t number) {
    SgCamera* camera = CarriedCamera(node);
    if (number == 1) {
        if (camera != nullptr) {
            mainCamera_ = camera;
            camera->SetLocalRotation(SgMatrix3x3());
            camera->GetParent()->SetLocalRotation(SgMatrix3x3());
        }
        if (renderRoot_) {
            renderRoot_->AttachChild(&node);
        }
    } else if (number == 2 && camera != nullptr) {
        secondCamera_ = camera;
        camera->SetLocalRotation(SgMatrix3x3());
        camera->GetParent()->DetachChild(camera);
    }
}

// Names clash ignoring case. For example, if "door" is taken, "Door" becomes "Doora", then
// "Dooraa". At kMaxNameLength the name becomes "#" followed by the object's id.
std::string Region::UniqueName(const BaseObj& object) const {
    const char* narrow = object.GetName().GetNarrow();
    std::string name = std::string(narrow != nullptr ? narrow : "").substr(0, kMaxNameLength);
    while (objects_.count(LowerCase(name)) != 0) {
        if (name.size() < kMaxNameLength) {
            name += 'a';
        } else {
            // No room for another letter: the object's id names it.
            name.assign(1, '#');
            name.append(std::to_string(object.GetObjectId()));
        }
    }
    return name;
}

// objects_ maps the lowercased unique name to the object, and keyOf_ maps the id back to that key
// so RemoveObject can find the entry. Only objects that attach to the scene get their root put
// under the dynamic root or the scene root.
void Region::AddObject(BaseObj& object, bool underDynamicRoot) {
    object.SetWorld(this);
    object.AddToBroadPhase();
    object.SetInWorld(true);
    const std::string name = UniqueName(object);
    object.SetName(name.c_str());
    const std::string key = LowerCase(name);
    objects_[key] = &object;
    keyOf_[object.GetObjectId()] = key;
    if (object.GetAttachToScene()) {
        SgNode* parent = underDynamicRoot ? dynamicRoot_.Get() : sceneRoot_.Get();
        if (SgNode* root = object.GetRootNode(); root != nullptr && parent != nullptr) {
            parent->AttachChild(root);
        }
    }
    object.RefreshNode();
}

// Overwrites any earlier entry for the handle; the object also keeps the handle as its network id.
void Region::RegisterHandle(BaseObj& object, std::uint16_t handle) {
    handles_[handle] = object.GetObjectId();
    object.SetNetworkId(handle);
}

BaseObj* Region::FindObject(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    const auto found = objects_.find(LowerCase(name));
    return found != objects_.end() ? found->second : nullptr;
}

// Objects that have left the world give null, so IsHandleInUse is false for their old handles.
BaseObj* Region::FindObjectByHandle(std::uint16_t handle) const {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) {
        return nullptr;
    }
    BaseObj* object = TGObjectCast<BaseObj>(FindObjectById(found->second));
    return object != nullptr && object->IsInWorld() ? object : nullptr;
}

bool Region::IsHandleInUse(std::uint16_t handle) const { return FindObjectByHandle(handle) != nullptr; }

// Objects gone since they were queued are skipped, and the list is cleared either way. The default
// multipliers come after, but because SetScoreMultiplier keeps existing entries, values already
// set for these kinds stay.
void Region::PrepareKeyframeObjects() {
    // Each keyframe object is handed its text keys once, after the scene that made it.
    for (const std::uint32_t id : unpreparedKeyframes_) {
        auto* scripted = TGObjectCast<KeyframeObj>(FindObjectById(id));
        const SgNode* root = scripted != nullptr && scripted->IsInWorld() ? scripted->GetRootNode() : nullptr;
        if (root == nullptr) {
            continue;
        }
        int seen = 0;
        for (const SgExtraData* extra = root->GetExtraData(); extra != nullptr && seen < kMaxExtraData;
             extra = extra->GetNext(), ++seen) {
            const auto* keys = SgDynamicCast<SgTextKeyExtraData>(extra);
            if (keys == nullptr) {
                continue;
            }
            for (const SgTextKeyEntry& key : keys->GetKeys()) {
                if (key.GetText() != nullptr && *key.GetText() != '\0') {
                    scripted->AddCommand(key.GetText(), key.GetTime());
                }
            }
        }
    }
    unpreparedKeyframes_.clear();
    SetScoreMultiplier(SCORE_MOTE, globals_.moteScoreMultiplierMethod, false, globals_.moteScoreMultiplier, -1);
    SetScoreMultiplier(SCORE_BATTERY, globals_.batteryScoreMultiplierMethod, true, globals_.batteryScoreMultiplier,
                       globals_.batteryScoreCap);
}

// --- Taking objects out ----------------------------------------------------------------------------

bool Region::AddToBroadPhase(BaseObj& object) { return broadPhase_ != nullptr && broadPhase_->Add(object); }

void Region::RemoveFromBroadPhase(BaseObj& object) {
    if (broadPhase_ != nullptr) {
        broadPhase_->Remove(object);
    }
}

// The name entry is erased only while it still points at this object. ReleaseObject may delete the
// object, so it runs last, after NoteCaughtVillain has read its handle and grabber.
void Region::RemoveObject(BaseObj& object) {
    const auto key = keyOf_.find(object.GetObjectId());
    if (key != keyOf_.end()) {
        const auto entry = objects_.find(key->second);
        if (entry != objects_.end() && entry->second == &object) {
            objects_.erase(entry);
        }
        keyOf_.erase(key);
    }
    std::erase(unpreparedKeyframes_, object.GetObjectId());
    DropFromRange(object);
    NoteCaughtVillain(object);
    ReleaseObject(object);
}

// The handle entry is erased only if it still maps to this object. The object ends handed back to
// its type, or deleted when it has none.
void Region::ReleaseObject(BaseObj& object) {
    RemoveFromBroadPhase(object);
    const auto handle = handles_.find(object.GetNetworkId());
    if (handle != handles_.end() && handle->second == object.GetObjectId()) {
        handles_.erase(handle);
    }
    if (SgNode* root = object.GetRootNode(); root != nullptr && root->GetParent() != nullptr) {
        root->GetParent()->DetachChild(root);
    }
    object.SetInWorld(false);
    object.SetWorld(nullptr);
    if (ObjStats* type = object.GetStats()) {
        type->ReleaseObject(&object);
    } else {
        delete &object;
    }
}
