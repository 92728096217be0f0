#pragma once
// TargetBrackets: what the HUD brackets among the targets ahead of the camera each frame. A pick-up
// gets its label above it (save us, or grab the villain); a giant a bracket on each standing part;
// an object that is no marked special target itself a bracket on each standing part that is a live
// marked target (else, like every other target, one bracket round its whole model). Places are in
// the HUD's pixels.

#include "game/screens/hud/HudBrackets.h"

class BaseObj;
class Region;
class SgCamera;
class SgVector3;

// Main thread only.
class TargetBrackets {
public:
    // The frame the brackets are laid out in.
    struct Layout {
        // The HUD's size in pixels.
        float width = 0.0f;
        float height = 0.0f;
        HudBrackets::Sizes sizes;
        // The sizes of the two pick-up labels.
        float saveUsWidth = 0.0f;
        float saveUsHeight = 0.0f;
        float grabWidth = 0.0f;
        float grabHeight = 0.0f;
        // The corners' pulse phase (0 to 1).
        float pulse = 0.0f;
    };

    // The targets ahead of the world's active camera into `brackets`, until it is full; nothing
    // without a camera.
    static void AddTargetsAhead(const Region& world, const Layout& layout, HudBrackets& brackets);

    // Where a bracket round a whole object is centred and how big it is: the centre and radius of
    // the bound of the object's model (the root's translation and the object's radius while the
    // bound is empty); false without a model.
    static bool WholeObjectBound(const BaseObj& object, SgVector3& centre, float& radius);
};
