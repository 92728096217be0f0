#pragma once
// Enters the scene-file create functions of the particle classes (shapes, data, the controller,
// modifiers and colliders) in the class registry.

void RegisterParticleClasses();
