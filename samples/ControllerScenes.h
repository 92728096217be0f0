#pragma once
// A scene of animation controllers built in code, for the scene writer and the tests: one
// controller of each kind that needs no shape, on a small node tree.

#include <utility>
#include <vector>

#include "engine/animation/SgAnimationKeys.h"
#include "engine/core/math/SgVector3.h"

class SgFloatData;
class SgPosData;
class SgStream;

namespace halvorn::samples {

// Linear float keys at the given (time, value) pairs; the data objects below hold such keys (new,
// uncounted: the caller hands them to a controller).
SgKeyArray LinearFloatKeys(std::vector<std::pair<float, float>> keys);
SgFloatData* LinearFloats(std::vector<std::pair<float, float>> keys);
SgPosData* LinearPoints(std::vector<std::pair<float, SgVector3>> keys);

// The root node "stage" (the only top-level object) holds, each with its controller:
// - "panel" with the material "paint": an alpha controller (linear keys 1 at 0 s, 0 at 2 s) and a
//   diffuse-colour controller (linear keys (1, 0, 0) at 0 s, (0, 1, 0) at 1 s, (1.5, -0.2, 0.5)
//   at 2 s);
// - the point light "lamp": a light-colour controller (linear keys black at 0 s, white at 1 s);
// - "screen" with a texturing property without maps: a flip controller of four 2x2 textures,
//   0.25 s each from 0 s, on the base map;
// - "blinker": a visibility controller (visible at 0 s, hidden at 1 s, visible at 2 s);
// - "wheel": a roll controller (linear keys 0 at 0 s, 1 rad at 2 s);
// - "mover": a path controller with constant velocity and follow: path keys (0, 0, 0) at 0,
//   (2, 0, 0) at 0.25 and (2, 2, 0) at 1 (two straight segments of length 2), percent keys 0 at
//   0 s and 1 at 1 s;
// - "beacon" at (10, 0, 0), and "turret" turned 90 degrees about Z holding "watcher", whose
//   look-at controller aims its X axis at the beacon;
// - "sheet", a unit quad of two triangles with texture coordinates (0, 0), (1, 0), (1, 1), (0, 1):
//   a texture-coordinate controller (U offset linear 0 at 0 s to 0.5 at 1 s, V tiling linear 1 at
//   0 s to 2 at 1 s);
// - "blob", a triangle (0, 0, 0), (1, 0, 0), (0, 1, 0): a geometry morpher over relative targets,
//   that base and the offsets (0, 0, 1), (0, 0, 0), (0, 0, -1), whose weight rises linearly from 0
//   at 0 s to 1 at 1 s.
// Every controller is active, APP_TIME, CLAMP, over the time range of its keys.
void BuildControllerScene(SgStream& stream);

}  // namespace halvorn::samples
