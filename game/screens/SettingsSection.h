#pragma once
// The settings section of a typed name (a user name or a callsign): the name's characters as
// UTF-8. The settings store escapes what its plain lines cannot hold, so a name with '[', ']',
// '=' or other characters stays one section of its own.

#include <string>

class TGString;

std::string SettingsSectionName(const TGString& name);
