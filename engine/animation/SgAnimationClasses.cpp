#include "engine/animation/SgAnimationClasses.h"

#include "engine/animation/SgAnimationKeys.h"
#include "engine/animation/SgColorData.h"
#include "engine/animation/SgKeyframeController.h"
#include "engine/animation/SgKeyframeData.h"
#include "engine/animation/SgKeyframeManager.h"
#include "engine/animation/SgSequenceStreamHelper.h"
#include "engine/animation/SgTextKeyExtraData.h"
#include "engine/core/SgStream.h"

void RegisterAnimationClasses() {
    RegisterAnimationKeys();
    SgClassRegistry::RegisterLoader("SgColorData", &SgCreateObject<SgColorData>);
    SgClassRegistry::RegisterLoader("SgKeyframeData", &SgCreateObject<SgKeyframeData>);
    SgClassRegistry::RegisterLoader("SgKeyframeController", &SgCreateObject<SgKeyframeController>);
    SgClassRegistry::RegisterLoader("SgKeyframeManager", &SgCreateObject<SgKeyframeManager>);
    SgClassRegistry::RegisterLoader("SgSequenceStreamHelper", &SgCreateObject<SgSequenceStreamHelper>);
    SgClassRegistry::RegisterLoader("SgTextKeyExtraData", &SgCreateObject<SgTextKeyExtraData>);
}
