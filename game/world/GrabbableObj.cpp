/*
 * Names each new pick-up from a program-wide counter and gives it a random spin axis and rate,
 * drawing every value from random stream 0.
 */
#include "game/world/GrabbableObj.h"

#include <cstdio>

#include "engine/core/math/SgVec3.h"
#include "framework/platform/TGPlatform.h"

namespace {

// Main thread only, as every game object.
std::int32_t nextGrabbableNumber = 0;

}  // namespace

GrabbableObj::GrabbableObj(std::uint32_t objectId) : MovingObj(objectId) { Construct(); }

GrabbableObj::GrabbableObj(ObjStats* stats) : MovingObj(stats) { Construct(); }

void GrabbableObj::Construct() {
    char name[32];
    std::snprintf(name, sizeof name, "GrabbableObj: %d", static_cast<int>(nextGrabbableNumber));
    // The counter wraps to 0 after INT32_MAX instead of overflowing the signed int, so names
    // repeat only after that many pick-ups.
    nextGrabbableNumber = nextGrabbableNumber == INT32_MAX ? 0 : nextGrabbableNumber + 1;
    SetName(name);
    TGPlatform& platform = TGPlatform::Instance();
    // Each axis component is one draw shifted down by 100000; the three values are then
    // normalized, so only their direction matters.
    const auto draw = [&platform] { return static_cast<float>(platform.Random(200001, 0)) - 100000.0f; };
    const float x = draw();
    const float y = draw();
    const float z = draw();
    spinAxis_ = {x, y, z};
    SgVec3::Normalize(spinAxis_);
    spinRate_ = (platform.RandomUnit(0) - 0.5f) * 3.1415927f * 2.0f;
}
