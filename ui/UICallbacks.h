#pragma once
// The callback shapes controls call back into their screens with: plain functions with the data
// the screen gave when it set them.

#include <cstdint>

class TGScene;

// Called with the control's owner scene and the argument given with the callback.
using UISceneCallback = void (*)(TGScene* scene, void* argument);
// Called with the argument given with the callback only.
using UIPlainCallback = void (*)(void* argument);
// A list box's selection changed; called with its owner scene, the argument given with the
// callback and the position selected before (-1: none).
using UISelectionCallback = void (*)(TGScene* scene, void* argument, std::int32_t previous);
