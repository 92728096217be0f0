/*
 * Turns platform time into seconds and measures the step between successive frame calls.
 */
#include "framework/input/TGInputClock.h"

#include "framework/platform/TGPlatform.h"

double TGInputClock::GetSeconds() {
    const TGTimeValue now = TGPlatform::Instance().GetTime();
    return static_cast<double>(now.seconds) + static_cast<double>(now.microseconds) * 1e-6;
}

double TGInputClock::TakeFrameStep() {
    const double now = GetSeconds();
    // With lastStep_ at -1 the first call gives 0; 10.00 followed by 10.02 gives 0.02.
    const double step = lastStep_ < 0.0 || now < lastStep_ ? 0.0 : now - lastStep_;
    lastStep_ = now;
    return step;
}
