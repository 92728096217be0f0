/*
 * Keeps a cloud of motes around an owner object. Create takes kCount motes from the model library,
 * hangs them under one node on the scene root, and gives each a random spin axis, speed and angle
 * in vectors indexed like motes_. Each frame, Update spins the shown motes near the active camera,
 * hides far ones, and reuses the first non-spinning mote ahead of a moving owner; UpdateNode then
 * refreshes the scene graph. Destroy undoes Create and runs from the destructor.
 */
#include "game/world/mission/SpaceDust.h"

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/scene/SgCamera.h"
#include "framework/platform/TGPlatform.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

float Unit() { return TGPlatform::Instance().RandomUnit(0); }

}  // namespace

SpaceDust::~SpaceDust() { Destroy(); }

Model* SpaceDust::GetMote(std::int32_t index) const {
    return index >= 0 && index < GetMoteCount() ? motes_[index].get() : nullptr;
}

bool SpaceDust::IsMoteShown(std::int32_t index) const {
    const Model* mote = GetMote(index);
    return mote != nullptr && mote->GetRoot() != nullptr && mote->IsVisible();
}

SgVector3 SpaceDust::OwnerPosition() const {
    const SgNode* root = owner_ != nullptr ? owner_->GetRootNode() : nullptr;
    return root != nullptr ? root->GetWorldTranslation() : SgVector3{};
}

bool SpaceDust::Create(Region& world) {
    ModelLibrary* library = world.GetModelLibrary();
    if (IsCreated() || library == nullptr || world.GetSceneRoot() == nullptr) {
        return false;
    }
    // Set before the loop so that a failed Create's Destroy can find the library to give motes
    // back.
    world_ = &world;
    node_ = new SgNode;
    node_->SetName(kNodeName);
    const SgVector3 centre = OwnerPosition();
    for (std::int32_t i = 0; i < kCount; ++i) {
        std::unique_ptr<Model> mote = library->CreateModel(kModelName);
        // A mote without a root is given back, and everything made so far is undone, leaving
        // IsCreated false.
        if (mote == nullptr || mote->GetRoot() == nullptr) {
            if (mote != nullptr) {
                library->DestroyModel(std::move(mote));
            }
            Destroy();
            return false;
        }
        SgNode* root = mote->GetRoot();
        root->SetLocalScale(0.01f);
        node_->AttachChild(root);
        SgVector3 axis{Unit(), Unit(), Unit()};
        SgVec3::Normalize(axis);
        axes_.push_back(axis);
        speeds_.push_back(Unit() * kTwoPi);
        angles_.push_back(Unit() * kTwoPi);
        if (i < kCount / 2) {
            // The first half is placed from the axis components: a component c gives an offset of
            // (2c − 1) × 100, so 0.5 gives 0 and 1 gives 100.
            root->SetLocalTranslation(centre + SgVector3{(2.0f * axis.x - 1.0f) * 100.0f,
                                                         (2.0f * axis.y - 1.0f) * 100.0f,
                                                         (2.0f * axis.z - 1.0f) * 100.0f});
        } else {
            mote->SetVisible(false);
        }
        motes_.push_back(std::move(mote));
    }
    lastPosition_ = centre;
    // Attached to the scene only once every mote exists, then brought up to date once.
    world.GetSceneRoot()->AttachChild(node_.Get());
    node_->Update(0.0f, true);
    node_->UpdateProperties();
    node_->UpdateEffects();
    return true;
}

void SpaceDust::Update(float time) {
    if (!IsCreated() || owner_ == nullptr || world_ == nullptr) {
        return;
    }
    const SgVector3 position = OwnerPosition();
    SgVector3 movement = position - lastPosition_;
    const float moved = SgVec3::Length(movement);
    // Only the direction is kept here; the length measured above decides whether a mote is placed.
    SgVec3::Normalize(movement);
    const SgCamera* camera = world_->GetActiveCamera();
    // Distance checks use the active camera, or the owner itself when there is none.
    const SgVector3 eye = camera != nullptr ? camera->GetWorldTranslation() : position;
    const float dt = world_->GetFrameTime();
    // This becomes the first mote not spinning this frame: either hidden, or just hidden for being
    // far.
    std::int32_t free = -1;
    for (std::int32_t i = 0; i < GetMoteCount(); ++i) {
        Model& mote = *motes_[i];
        SgNode* root = mote.GetRoot();
        bool spinning = false;
        if (IsMoteShown(i)) {
            if (SgVec3::SquaredLength(root->GetWorldTranslation() - eye) < kNearSquared) {
                float& angle = angles_[i];
                angle += dt * speeds_[i];
                if (angle >= kTwoPi) {
                    angle -= kTwoPi;
                } else if (angle <= -kTwoPi) {
                    angle += kTwoPi;
                }
                SgMatrix3x3 rotation;
                rotation.MakeRotationAboutVector(angle, axes_[i]);
                root->SetLocalRotation(rotation);
                spinning = true;
            } else {
                mote.SetVisible(false);
            }
        }
        if (!spinning && free < 0) {
            free = i;
        }
    }
    // lastPosition_ moves only when a mote is placed, so movement builds up. At 1.5 units a frame,
    // the third frame reaches 4.5, places one mote and starts over.
    if (moved > kPlaceStep && free >= 0) {
        const SgMatrix3x3& frame = owner_->GetRootNode()->GetWorldRotation();
        const float u = Unit() * 2.0f - 1.0f;
        const float v = Unit() * 2.0f - 1.0f;
        // The spot is 80 units along the direction of travel, shifted by u × 15 and v × 15 along
        // the owner's first two frame axes.
        const SgVector3 at =
            position + movement * (0.8f * 100.0f) + frame.GetColumn(0) * (u * 15.0f) + frame.GetColumn(1) * (v * 15.0f);
        motes_[free]->SetVisible(true);
        motes_[free]->GetRoot()->SetLocalTranslation(at);
        lastPosition_ = position;
    }
    UpdateNode(time);
}

void SpaceDust::UpdateNode(float time) {
    SgNode& node = *node_;
    // Snapshots taken to tell afterwards whether the node itself moved this frame.
    const SgXform before = node.GetWorldTransform();
    const SgVector3 velocityBefore = node.GetWorldVelocity();
    // The node's own controllers: each mote runs its own below.
    node.SgAVObject::UpdateControllers(time);
    node.ComputeWorldTransform();
    const bool nodeStill = node.GetWorldTransform() == before && node.GetWorldVelocity() == velocityBefore;
    for (std::int32_t i = 0; i < GetMoteCount(); ++i) {
        SgNode* root = motes_[i]->GetRoot();
        // Hidden motes under a node that stood still keep last frame's transforms, so only their
        // controllers run. All other motes get a full downward update.
        if (nodeStill && !motes_[i]->IsVisible()) {
            root->UpdateControllers(time);
        } else {
            root->UpdateDownward(time, true);
        }
    }
    node.UpdateWorldBound();
    if (SgNode* parent = node.GetParent()) {
        parent->UpdateUpward();
    }
}

void SpaceDust::Destroy() {
    // Motes leave the node and go back to the library; with no library, the clear below frees
    // them. A second call finds nothing left to do.
    if (node_ && node_->GetParent() != nullptr) {
        node_->GetParent()->DetachChild(node_.Get());
    }
    ModelLibrary* library = world_ != nullptr ? world_->GetModelLibrary() : nullptr;
    for (std::unique_ptr<Model>& mote : motes_) {
        if (node_ && mote->GetRoot() != nullptr) {
            node_->DetachChild(mote->GetRoot());
        }
        if (library != nullptr) {
            library->DestroyModel(std::move(mote));
        }
    }
    motes_.clear();
    axes_.clear();
    speeds_.clear();
    angles_.clear();
    node_ = nullptr;
}
