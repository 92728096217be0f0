#pragma once
// Shareable holder of one float key array: the keys of the alpha and roll controllers and the
// percent keys of a path controller (clones share it).

#include "engine/animation/SgKeyArrayData.h"

class SgFloatData : public SgKeyArrayData {
    SG_DECLARE_CLASS(SgFloatData, SgKeyArrayData)

public:
    SgFloatData() : SgKeyArrayData(FLOAT_KEY, true) {}
};
