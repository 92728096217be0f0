#pragma once
// Registration of the animation classes and key kinds with the scene-file class registry.

// Registers the fifteen key kinds and enters the create function of every stream-loadable
// animation class under its class name. Calling it again changes nothing.
void RegisterAnimationClasses();
