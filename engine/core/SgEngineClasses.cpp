#include "engine/core/SgEngineClasses.h"

#include "engine/core/SgExtraData.h"
#include "engine/core/SgStream.h"
#include "engine/core/SgStringExtraData.h"
#include "engine/core/SgVertWeightsExtraData.h"

void RegisterEngineClasses() {
    SgStream::RegisterLoader("SgExtraData", &SgCreateObject<SgExtraData>);
    SgStream::RegisterLoader("SgStringExtraData", &SgCreateObject<SgStringExtraData>);
    SgStream::RegisterLoader("SgVertWeightsExtraData", &SgCreateObject<SgVertWeightsExtraData>);
}
