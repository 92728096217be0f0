/*
 * Turns data names into real paths below the installation folder. OpenGameDataFile builds a path
 * and opens it. ResolveNamedFile checks a name read from a data file before resolving it.
 */
#include "game/world/library/GameDataFiles.h"

#include "framework/data/TGImporter.h"
#include "framework/platform/TGDataName.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"

bool OpenGameDataFile(TGImporter& reader, const char* name) {
    char path[TGPlatform::kMaxPath + 1] = {};
    if (name == nullptr || !TGPlatform::Instance().BuildPath(path, name)) {
        return false;
    }
    return reader.Open(path);
}

std::optional<std::string> ResolveNamedFile(const char* name, const char* owner) {
    // Null and empty names give nothing without a trace.
    if (name == nullptr || *name == '\0') {
        return std::nullopt;
    }
    const TGDataName dataName(name);
    if (!dataName.IsValid()) {
        TGTRACE(TGASSETMANAGER, "%s: \"%s\" is not a file inside the installation; skipped\n", owner, name);
        return std::nullopt;
    }
    return dataName.ResolveDataPath();
}
