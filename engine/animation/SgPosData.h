#pragma once
// Shareable holder of one position key array: the curve of a path controller and the colour keys
// of the material and light colour controllers (clones share it).

#include "engine/animation/SgKeyArrayData.h"

class SgPosData : public SgKeyArrayData {
    SG_DECLARE_CLASS(SgPosData, SgKeyArrayData)

public:
    SgPosData() : SgKeyArrayData(POSITION_KEY, true) {}
};
