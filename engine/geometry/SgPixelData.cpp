/*
 * Viewer lines: SgObject's own lines, then this class's header line.
 */
#include "engine/geometry/SgPixelData.h"

void SgPixelData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
