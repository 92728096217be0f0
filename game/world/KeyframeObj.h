#pragma once
// KeyframeObj: a world object moved by the keyframe animation of its scene and scripted by the
// text keys of that animation.

#include "game/world/ComponentObj.h"

class KeyframeObj : public ComponentObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8017;

    explicit KeyframeObj(std::uint32_t objectId = 0) : ComponentObj(objectId) {}
    explicit KeyframeObj(ObjStats* stats) : ComponentObj(stats) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || ComponentObj::IsA(typeId); }
    const char* GetClassName() const override { return "KeyframeObj"; }
};
