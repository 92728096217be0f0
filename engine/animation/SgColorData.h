#pragma once
// Shareable holder of one colour key array (clones share it). Its record holds the type (none or
// linear) and the colour keys (time, r, g, b, a); no fill step runs after reading.

#include "engine/animation/SgKeyArrayData.h"

class SgColorData : public SgKeyArrayData {
    SG_DECLARE_CLASS(SgColorData, SgKeyArrayData)

public:
    SgColorData() : SgKeyArrayData(COLOR_KEY, false) {}

    void SetKeys(SgKeyArray keys) { ReplaceKeys(std::move(keys)); }
};
