#pragma once
// Particle-system scenes built in code, for the scene writer, the loader's fuzz seeds and the
// tests: each puts its top-level objects into a stream, whose save path writes the file.

class SgStream;

namespace halvorn::samples {

// A fountain of plain particles carried by an emitter node, with gravity, a bomb, colour keys and
// grow/fade, bouncing off a floor and a ball, spawning on death; run for one second.
void BuildParticleScene(SgStream& stream);
// One system of each other kind: camera-facing particles, rotating particles with a rotation
// modifier, and mesh particles with a mesh modifier and their mesh node; run for one second.
void BuildParticleKindsScene(SgStream& stream);

}  // namespace halvorn::samples
