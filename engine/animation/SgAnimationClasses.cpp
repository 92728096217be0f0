/*
 * Fills the scene-file class registry with one create function for each stream-loadable animation
 * class, entered under its class name. First it registers the key kinds, because the classes' key
 * arrays load, sample and save through those kinds' function tables. Twenty-one classes are
 * entered.
 */
#include "engine/animation/SgAnimationClasses.h"

#include "engine/animation/SgAlphaController.h"
#include "engine/animation/SgAnimationKeys.h"
#include "engine/animation/SgColorData.h"
#include "engine/animation/SgFlipController.h"
#include "engine/animation/SgFloatData.h"
#include "engine/animation/SgGeomMorpherController.h"
#include "engine/animation/SgKeyframeController.h"
#include "engine/animation/SgKeyframeData.h"
#include "engine/animation/SgKeyframeManager.h"
#include "engine/animation/SgLightColorController.h"
#include "engine/animation/SgLookAtController.h"
#include "engine/animation/SgMaterialColorController.h"
#include "engine/animation/SgMorphData.h"
#include "engine/animation/SgPathController.h"
#include "engine/animation/SgPosData.h"
#include "engine/animation/SgRollController.h"
#include "engine/animation/SgSequenceStreamHelper.h"
#include "engine/animation/SgTextKeyExtraData.h"
#include "engine/animation/SgUVController.h"
#include "engine/animation/SgUVData.h"
#include "engine/animation/SgVisController.h"
#include "engine/animation/SgVisData.h"
#include "engine/core/object/SgStream.h"

void RegisterAnimationClasses() {
    // Key kinds come first. Each kind's registration keeps its own once-flag, so a repeated call
    // leaves those tables unchanged.
    RegisterAnimationKeys();
    // Each string is the name a stream uses to find its create function, so the string must match
    // the class in the template argument beside it.
    SgClassRegistry::RegisterLoader("SgColorData", &SgCreateObject<SgColorData>);
    SgClassRegistry::RegisterLoader("SgKeyframeData", &SgCreateObject<SgKeyframeData>);
    SgClassRegistry::RegisterLoader("SgKeyframeController", &SgCreateObject<SgKeyframeController>);
    SgClassRegistry::RegisterLoader("SgKeyframeManager", &SgCreateObject<SgKeyframeManager>);
    SgClassRegistry::RegisterLoader("SgSequenceStreamHelper", &SgCreateObject<SgSequenceStreamHelper>);
    SgClassRegistry::RegisterLoader("SgTextKeyExtraData", &SgCreateObject<SgTextKeyExtraData>);
    SgClassRegistry::RegisterLoader("SgFloatData", &SgCreateObject<SgFloatData>);
    SgClassRegistry::RegisterLoader("SgAlphaController", &SgCreateObject<SgAlphaController>);
    SgClassRegistry::RegisterLoader("SgRollController", &SgCreateObject<SgRollController>);
    SgClassRegistry::RegisterLoader("SgPosData", &SgCreateObject<SgPosData>);
    SgClassRegistry::RegisterLoader("SgMaterialColorController", &SgCreateObject<SgMaterialColorController>);
    SgClassRegistry::RegisterLoader("SgLightColorController", &SgCreateObject<SgLightColorController>);
    SgClassRegistry::RegisterLoader("SgFlipController", &SgCreateObject<SgFlipController>);
    SgClassRegistry::RegisterLoader("SgVisData", &SgCreateObject<SgVisData>);
    SgClassRegistry::RegisterLoader("SgVisController", &SgCreateObject<SgVisController>);
    SgClassRegistry::RegisterLoader("SgMorphData", &SgCreateObject<SgMorphData>);
    SgClassRegistry::RegisterLoader("SgPathController", &SgCreateObject<SgPathController>);
    SgClassRegistry::RegisterLoader("SgLookAtController", &SgCreateObject<SgLookAtController>);
    SgClassRegistry::RegisterLoader("SgUVData", &SgCreateObject<SgUVData>);
    SgClassRegistry::RegisterLoader("SgUVController", &SgCreateObject<SgUVController>);
    SgClassRegistry::RegisterLoader("SgGeomMorpherController", &SgCreateObject<SgGeomMorpherController>);
}
