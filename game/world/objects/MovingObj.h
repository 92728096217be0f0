#pragma once
// MovingObj: a game object that moves: its velocity lives in its model root node, and each frame's
// update moves the root by it.

#include "engine/core/math/SgVector3.h"
#include "game/world/objects/BaseObj.h"

class MovingObj : public BaseObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8014;

    explicit MovingObj(std::uint32_t objectId = 0) : BaseObj(objectId) {}
    explicit MovingObj(ObjStats* stats) : BaseObj(stats) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || BaseObj::IsA(typeId); }
    const char* GetClassName() const override { return "MovingObj"; }

    // The BaseObj update, then Move.
    void Update(float time) override;

    // Stores the velocity as the model root's local velocity and returns it (nothing is stored
    // without a model).
    virtual SgVector3 SetVelocity(const SgVector3& velocity);
    // The model root's world velocity; zero without a model.
    virtual SgVector3 GetVelocity() const;
    // Moves the model root to its world position plus the world's frame time times GetVelocity,
    // written into the root's local translation in its parent's frame. Nothing without a model
    // or a world.
    virtual void Move();
};
