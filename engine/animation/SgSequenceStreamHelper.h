#pragma once
// Top object of a sequence file: its extra-data chain holds the text keys and one target name per
// entry, its controller chain the entries' keyframe controllers in the same order.

#include "engine/core/object/SgObjectNET.h"

class SgSequenceStreamHelper : public SgObjectNET {
    SG_DECLARE_CLASS(SgSequenceStreamHelper, SgObjectNET)

public:
    SgSequenceStreamHelper() = default;
    SgObject* CreateClone() override;
};
