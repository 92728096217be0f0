#pragma once
// Small concrete engine classes for tests of the base classes: a named object (the base of every
// scene-graph object) and a time controller that records its updates. Registered with the scene-file
// stream under their class names by RegisterTestClasses().

#include <vector>

#include "engine/animation/SgTimeController.h"
#include "engine/core/object/SgObjectNET.h"
#include "engine/core/object/SgStream.h"

namespace halvorn::test {

class SgTestNamedObject : public SgObjectNET {
    SG_DECLARE_CLASS(SgTestNamedObject, SgObjectNET)

public:
    SgObject* CreateClone() override {
        auto* copy = new SgTestNamedObject;
        CopyMembersTo(copy);
        return copy;
    }
};

class SgTestController : public SgTimeController {
    SG_DECLARE_CLASS(SgTestController, SgTimeController)

public:
    // Records the key time of every update that does work.
    void Update(float time) override {
        if (!IsActive() || (!IsUpdateForced() && time == GetLastTime())) {
            return;
        }
        keyTimes.push_back(ComputeScaledTime(time));
    }
    bool TargetIsRequiredType() const override { return GetTarget() != nullptr; }
    SgObject* CreateClone() override {
        auto* copy = new SgTestController;
        CopyMembersTo(copy);
        return copy;
    }

    std::vector<float> keyTimes;
};

inline void RegisterTestClasses() {
    SgClassRegistry::RegisterLoader("SgTestNamedObject", &SgCreateObject<SgTestNamedObject>);
    SgClassRegistry::RegisterLoader("SgTestController", &SgCreateObject<SgTestController>);
}

}  // namespace halvorn::test
