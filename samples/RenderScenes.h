#pragma once
// A scene made to be drawn and checked by its pixels: each object fills a known part of the view.

class SgStream;

namespace halvorn::samples {

// A root node and a camera at the origin looking along +x (near 1, far 9; at depth 5 the view spans
// -2.5..2.5 both ways, right is +z, up is +y). In the plane x = 5: an unlit vertex-coloured red
// quad at the top left, green strips lit head-on by a white directional light at the top right,
// a white quad half fogged into magenta at the bottom left, an opaque blue quad under a
// half-transparent red one (listed first in the tree, so only sorting draws it last) at the bottom
// right, and one yellow particle of radius 0.4 in the centre. The root holds the z-buffer, a
// stencil property drawing both windings, and the light.
void BuildRenderCheckScene(SgStream& stream);

}  // namespace halvorn::samples
