#pragma once
// SpaceDust: the cloud of small spinning motes that stays around a player's craft so that motion
// shows in open space: motes that fall behind are hidden and reused ahead of the craft while it
// moves, at most one per frame and only after the craft has moved more than 4 units since the
// last one. The motes are "SpaceDust" models under one node, "SpaceDust Node", below the world's
// scene root.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgNode.h"

class BaseObj;
class Model;
class Region;

class SpaceDust {
public:
    static constexpr std::int32_t kCount = 70;
    static constexpr const char* kModelName = "SpaceDust";
    static constexpr const char* kNodeName = "SpaceDust Node";
    // Motes spin only this close to the camera (squared: 100 units).
    static constexpr float kNearSquared = 10000.0f;
    // A mote is placed once the owner has moved this far since the last one.
    static constexpr float kPlaceStep = 4.0f;

    // `owner` (not owned) gives the cloud's centre.
    explicit SpaceDust(BaseObj* owner = nullptr) : owner_(owner) {}
    ~SpaceDust();
    SpaceDust(const SpaceDust&) = delete;
    SpaceDust& operator=(const SpaceDust&) = delete;

    void SetOwner(BaseObj* owner) { owner_ = owner; }
    // Builds the motes (half around the owner, half hidden) under the scene root. False when made
    // already or when a mote cannot be made (then nothing is kept).
    bool Create(Region& world);
    // Spins the motes near the camera, hides the others and places one ahead of a moving owner.
    void Update(float time);
    // Takes the motes and the node out of the world and gives the motes back.
    void Destroy();

    bool IsCreated() const { return !motes_.empty(); }
    std::int32_t GetMoteCount() const { return static_cast<std::int32_t>(motes_.size()); }
    Model* GetMote(std::int32_t index) const;
    // Whether a mote shows.
    bool IsMoteShown(std::int32_t index) const;
    SgNode* GetNode() const { return node_.Get(); }
    const SgVector3& GetLastPosition() const { return lastPosition_; }

private:
    SgVector3 OwnerPosition() const;
    // What the node's Update does, less the work that changes nothing: a hidden mote neither
    // spins nor is placed, so while the node stands where it stood its world transforms and bound
    // from the last update still hold, and only its controllers run. Half of the motes start
    // hidden, more hide while the craft flies, and the dust is the largest subtree the world
    // updates each frame.
    void UpdateNode(float time);

    SgPointer<SgNode> node_;
    BaseObj* owner_;
    Region* world_ = nullptr;
    SgVector3 lastPosition_;
    std::vector<std::unique_ptr<Model>> motes_;
    std::vector<SgVector3> axes_;
    std::vector<float> speeds_;
    std::vector<float> angles_;
};
