/*
 * Tracks the camera of the frame being collected, one frame at a time.
 */
#include "engine/core/sorting/SgAccumulator.h"

bool SgAccumulator::StartAccumulating(SgCamera* camera) {
    if (camera_ != nullptr) {
        return false;
    }
    camera_ = camera;
    return true;
}

void SgAccumulator::FinishAccumulating() { camera_ = nullptr; }
