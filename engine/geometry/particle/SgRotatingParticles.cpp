/*
 * Cloning copies the base particle-system members into a new object of this class; viewer output
 * adds only this class's header.
 */
#include "engine/geometry/particle/SgRotatingParticles.h"

SgObject* SgRotatingParticles::CreateClone() {
    auto* copy = new SgRotatingParticles;
    CopyMembersTo(copy);
    return copy;
}

void SgRotatingParticles::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticles::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
