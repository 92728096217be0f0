/*
 * Stores the last audio error in a function-local static string and traces every report; a null
 * text is stored and traced as empty.
 */
#include "audio/objects/SgSoundError.h"

#include "framework/trace/TGTrace.h"

namespace {

std::string& LastError() {
    static std::string text;
    return text;
}

}  // namespace

void SgSoundError(const char* text) {
    LastError() = text != nullptr ? text : "";
    TGTRACE(TGSOUND, "Error: %s\n", LastError().c_str());
}

const std::string& SgLastSoundError() { return LastError(); }

void SgClearSoundError() { LastError().clear(); }
