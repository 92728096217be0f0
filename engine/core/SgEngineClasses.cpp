#include "engine/core/SgEngineClasses.h"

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
#include "engine/core/SgVertWeightsExtraData.h"
#include "engine/core/SgVertexColorProperty.h"
#include "engine/core/SgWireframeProperty.h"
#include "engine/core/SgZBufferProperty.h"
#include "engine/geometry/SgBltSource.h"
#include "engine/geometry/SgPalette.h"
#include "engine/geometry/SgPixelData.h"
#include "engine/geometry/SgSourceTexture.h"

void RegisterEngineClasses() {
    SgStream::RegisterLoader("SgExtraData", &SgCreateObject<SgExtraData>);
    SgStream::RegisterLoader("SgStringExtraData", &SgCreateObject<SgStringExtraData>);
    SgStream::RegisterLoader("SgVertWeightsExtraData", &SgCreateObject<SgVertWeightsExtraData>);
    SgStream::RegisterLoader("SgNode", &SgCreateObject<SgNode>);
    SgStream::RegisterLoader("SgCamera", &SgCreateObject<SgCamera>);
    SgStream::RegisterLoader("SgAlphaProperty", &SgCreateObject<SgAlphaProperty>);
    SgStream::RegisterLoader("SgDitherProperty", &SgCreateObject<SgDitherProperty>);
    SgStream::RegisterLoader("SgFogProperty", &SgCreateObject<SgFogProperty>);
    SgStream::RegisterLoader("SgMaterialProperty", &SgCreateObject<SgMaterialProperty>);
    SgStream::RegisterLoader("SgRendererSpecificProperty", &SgCreateObject<SgRendererSpecificProperty>);
    SgStream::RegisterLoader("SgShadeProperty", &SgCreateObject<SgShadeProperty>);
    SgStream::RegisterLoader("SgSpecularProperty", &SgCreateObject<SgSpecularProperty>);
    SgStream::RegisterLoader("SgStencilProperty", &SgCreateObject<SgStencilProperty>);
    SgStream::RegisterLoader("SgVertexColorProperty", &SgCreateObject<SgVertexColorProperty>);
    SgStream::RegisterLoader("SgWireframeProperty", &SgCreateObject<SgWireframeProperty>);
    SgStream::RegisterLoader("SgZBufferProperty", &SgCreateObject<SgZBufferProperty>);
    SgStream::RegisterLoader("SgAmbientLight", &SgCreateObject<SgAmbientLight>);
    SgStream::RegisterLoader("SgDirectionalLight", &SgCreateObject<SgDirectionalLight>);
    SgStream::RegisterLoader("SgPointLight", &SgCreateObject<SgPointLight>);
    SgStream::RegisterLoader("SgSpotLight", &SgCreateObject<SgSpotLight>);
    SgStream::RegisterLoader("SgPixelData", &SgCreateObject<SgPixelData>);
    SgStream::RegisterLoader("SgPalette", &SgPalette::CreateFromStream);
    SgStream::RegisterLoader("SgSourceTexture", &SgSourceTexture::CreateFromStream);
    SgStream::RegisterLoader("SgBltSource", &SgCreateObject<SgBltSource>);
    // The default property of each kind, which bundles hold where no object sets that kind.
    SgProperty::CreateDefaults();
}
