#pragma once
// Grapple: the hook and wire a craft shoots at an object to catch it and pull it in; a game object
// of its own made from the type "Grapple".

#include <cstdint>

#include "game/world/BaseObj.h"

class Grapple : public BaseObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8019;
    // Seconds the wire takes to reach its target until the game setting "GrappleTime" is taken.
    static constexpr float kDefaultExtensionTime = 0.25f;

    // No owner, nothing grabbed, the wire at rest.
    explicit Grapple(std::uint32_t objectId = 0) : BaseObj(objectId) {}
    explicit Grapple(ObjStats* stats) : BaseObj(stats) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || BaseObj::IsA(typeId); }
    const char* GetClassName() const override { return "Grapple"; }

    // The owning object's id and the id of the object reached for or held; 0 for none.
    std::uint32_t GetOwnerId() const { return ownerId_; }
    std::uint32_t GetGrabbedId() const { return grabbedId_; }
    float GetExtensionTime() const { return extensionTime_; }

private:
    std::uint32_t ownerId_ = 0;
    std::uint32_t grabbedId_ = 0;
    float extensionTime_ = kDefaultExtensionTime;
};
