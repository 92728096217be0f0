#pragma once
// StaticObj: a game object that never moves (a target fixed in the scene).

#include "game/world/objects/BaseObj.h"

class StaticObj : public BaseObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8015;

    explicit StaticObj(std::uint32_t objectId = 0) : BaseObj(objectId) {}
    explicit StaticObj(ObjStats* stats) : BaseObj(stats) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || BaseObj::IsA(typeId); }
    const char* GetClassName() const override { return "StaticObj"; }
};
