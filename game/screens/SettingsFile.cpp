/*
 * Writes the config to config.cfg under the platform's data path and then limits it to its owner;
 * a failed step returns false before that.
 */
#include "game/screens/SettingsFile.h"

#include "framework/config/TGConfig.h"
#include "framework/platform/TGPlatform.h"
#include "platform/OwnerOnly.h"

bool SaveSettingsFile(const TGConfig& config) {
    char path[TGPlatform::kMaxPath + 1] = {};
    if (!TGPlatform::Instance().BuildPath(path, "config.cfg") || !config.Save(path)) {
        return false;
    }
    platform::MakeOwnerOnly(path);
    return true;
}
