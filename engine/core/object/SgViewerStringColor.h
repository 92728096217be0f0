#pragma once
// Viewer line of a colour: "%s = (%5.3f,%5.3f,%5.3f)" with r, g and b.

#include <string>

#include "engine/core/math/SgRGB.h"

std::string SgViewerStringColor(const char* name, const SgRGB& color);
