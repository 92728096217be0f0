#pragma once
// Writing the user's settings file, "config.cfg", from the screens that change private settings
// (the login name, callsigns, buddies): saved through the data path and readable by its owner only.

class TGConfig;

// False when the path could not be made or the file not written.
bool SaveSettingsFile(const TGConfig& config);
