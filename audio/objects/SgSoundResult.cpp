/*
 * Builds failure results; a null text gives a failure with empty text and no trace.
 */
#include "audio/objects/SgSoundResult.h"

#include "framework/trace/TGTrace.h"

SgSoundResult SgSoundResult::Failure(const char* text) {
    if (text == nullptr) {
        return SgSoundResult{};
    }
    TGTRACE(TGSOUND, "Error: %s\n", text);
    return SgSoundResult{false, text};
}
