/*
 * Sets up the engine's class tables in one call. It ties each core, lighting, property, texture,
 * geometry and skinning class name to the function that builds an object of that class, then
 * selects the vertex transform routines, adds the animation classes and creates the default
 * properties. Each string is the key its create function is filed under, so changing the spelling
 * changes which name reaches that function. The call must come before any object is built from
 * these names.
 */
#include "engine/core/SgEngineClasses.h"

#include "engine/animation/SgAnimationClasses.h"
#include "engine/core/SgAlphaProperty.h"
#include "engine/core/SgAmbientLight.h"
#include "engine/core/SgDirectionalLight.h"
#include "engine/core/SgCamera.h"
#include "engine/core/SgDitherProperty.h"
#include "engine/core/SgExtraData.h"
#include "engine/core/SgFogProperty.h"
#include "engine/core/SgMaterialProperty.h"
#include "engine/core/SgPointLight.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgProperty.h"
#include "engine/core/SgRendererSpecificProperty.h"
#include "engine/core/SgShadeProperty.h"
#include "engine/core/SgSpecularProperty.h"
#include "engine/core/SgSpotLight.h"
#include "engine/core/SgStencilProperty.h"
#include "engine/core/SgStream.h"
#include "engine/core/SgStringExtraData.h"
#include "engine/core/SgTextureEffect.h"
#include "engine/core/SgTexturingProperty.h"
#include "engine/core/SgVertWeightsExtraData.h"
#include "engine/core/SgVertexColorProperty.h"
#include "engine/core/SgWireframeProperty.h"
#include "engine/core/SgZBufferProperty.h"
#include "engine/geometry/SgBltSource.h"
#include "engine/geometry/SgLines.h"
#include "engine/geometry/SgLinesData.h"
#include "engine/geometry/SgPalette.h"
#include "engine/geometry/SgPixelData.h"
#include "engine/geometry/SgScreenPolygon.h"
#include "engine/geometry/SgSkinData.h"
#include "engine/geometry/SgSkinInstance.h"
#include "engine/geometry/SgSkinPartition.h"
#include "engine/geometry/SgSourceTexture.h"
#include "engine/geometry/SgTriShape.h"
#include "engine/geometry/SgTriShapeData.h"
#include "engine/geometry/SgTriStrip.h"
#include "engine/geometry/SgTriStripData.h"
#include "engine/geometry/SgTriStrips.h"
#include "engine/geometry/SgTriStripsData.h"
#include "engine/geometry/SgTriangles.h"
#include "engine/geometry/SgTrianglesData.h"
#include "engine/geometry/SgVertexRoutines.h"

void RegisterEngineClasses() {
    // Most entries use SgCreateObject<T>, which builds the named class through one shared
    // template.
    SgClassRegistry::RegisterLoader("SgExtraData", &SgCreateObject<SgExtraData>);
    SgClassRegistry::RegisterLoader("SgStringExtraData", &SgCreateObject<SgStringExtraData>);
    SgClassRegistry::RegisterLoader("SgVertWeightsExtraData", &SgCreateObject<SgVertWeightsExtraData>);
    SgClassRegistry::RegisterLoader("SgNode", &SgCreateObject<SgNode>);
    SgClassRegistry::RegisterLoader("SgCamera", &SgCreateObject<SgCamera>);
    SgClassRegistry::RegisterLoader("SgAlphaProperty", &SgCreateObject<SgAlphaProperty>);
    SgClassRegistry::RegisterLoader("SgDitherProperty", &SgCreateObject<SgDitherProperty>);
    SgClassRegistry::RegisterLoader("SgFogProperty", &SgCreateObject<SgFogProperty>);
    SgClassRegistry::RegisterLoader("SgMaterialProperty", &SgCreateObject<SgMaterialProperty>);
    SgClassRegistry::RegisterLoader("SgRendererSpecificProperty", &SgCreateObject<SgRendererSpecificProperty>);
    SgClassRegistry::RegisterLoader("SgShadeProperty", &SgCreateObject<SgShadeProperty>);
    SgClassRegistry::RegisterLoader("SgSpecularProperty", &SgCreateObject<SgSpecularProperty>);
    SgClassRegistry::RegisterLoader("SgStencilProperty", &SgCreateObject<SgStencilProperty>);
    SgClassRegistry::RegisterLoader("SgVertexColorProperty", &SgCreateObject<SgVertexColorProperty>);
    SgClassRegistry::RegisterLoader("SgWireframeProperty", &SgCreateObject<SgWireframeProperty>);
    SgClassRegistry::RegisterLoader("SgZBufferProperty", &SgCreateObject<SgZBufferProperty>);
    SgClassRegistry::RegisterLoader("SgAmbientLight", &SgCreateObject<SgAmbientLight>);
    SgClassRegistry::RegisterLoader("SgDirectionalLight", &SgCreateObject<SgDirectionalLight>);
    SgClassRegistry::RegisterLoader("SgPointLight", &SgCreateObject<SgPointLight>);
    SgClassRegistry::RegisterLoader("SgSpotLight", &SgCreateObject<SgSpotLight>);
    SgClassRegistry::RegisterLoader("SgTexturingProperty", &SgCreateObject<SgTexturingProperty>);
    SgClassRegistry::RegisterLoader("SgTextureEffect", &SgCreateObject<SgTextureEffect>);
    SgClassRegistry::RegisterLoader("SgPixelData", &SgCreateObject<SgPixelData>);
    // SgPalette and SgSourceTexture supply their own CreateFromStream rather than the shared
    // template, so their loading goes through functions of those classes.
    SgClassRegistry::RegisterLoader("SgPalette", &SgPalette::CreateFromStream);
    SgClassRegistry::RegisterLoader("SgSourceTexture", &SgSourceTexture::CreateFromStream);
    SgClassRegistry::RegisterLoader("SgBltSource", &SgCreateObject<SgBltSource>);
    // Each shape class and its data class are entered separately under their own names, so a shape
    // and the data it refers to are built by different create functions.
    SgClassRegistry::RegisterLoader("SgTriShape", &SgCreateObject<SgTriShape>);
    SgClassRegistry::RegisterLoader("SgTriShapeData", &SgCreateObject<SgTriShapeData>);
    // The dynamic data class is entered next to its shape's data under a name of its own.
    SgClassRegistry::RegisterLoader("SgTriShapeDynamicData", &SgCreateObject<SgTriShapeDynamicData>);
    SgClassRegistry::RegisterLoader("SgTriangles", &SgCreateObject<SgTriangles>);
    SgClassRegistry::RegisterLoader("SgTrianglesData", &SgCreateObject<SgTrianglesData>);
    SgClassRegistry::RegisterLoader("SgTriStrip", &SgCreateObject<SgTriStrip>);
    SgClassRegistry::RegisterLoader("SgTriStripData", &SgCreateObject<SgTriStripData>);
    SgClassRegistry::RegisterLoader("SgTriStrips", &SgCreateObject<SgTriStrips>);
    SgClassRegistry::RegisterLoader("SgTriStripsData", &SgCreateObject<SgTriStripsData>);
    SgClassRegistry::RegisterLoader("SgLines", &SgCreateObject<SgLines>);
    SgClassRegistry::RegisterLoader("SgLinesData", &SgCreateObject<SgLinesData>);
    SgClassRegistry::RegisterLoader("SgScreenPolygon", &SgCreateObject<SgScreenPolygon>);
    SgClassRegistry::RegisterLoader("SgSkinData", &SgCreateObject<SgSkinData>);
    SgClassRegistry::RegisterLoader("SgSkinInstance", &SgCreateObject<SgSkinInstance>);
    SgClassRegistry::RegisterLoader("SgSkinPartition", &SgCreateObject<SgSkinPartition>);
    // The transform loops for this processor, before any geometry is transformed.
    SgSelectVertexRoutines();
    // Comes after the vertex routines are chosen and before the defaults are made, so the whole
    // class table is in place by the time CreateDefaults runs.
    RegisterAnimationClasses();
    // The default property of each kind, which bundles hold where no object sets that kind.
    SgProperty::CreateDefaults();
}
