#pragma once
// Enters the create functions of the engine's audio classes in the scene-stream registry.

void RegisterAudioClasses();
