#pragma once
// The values a device of this interface starts with, and returns to after Reset: one table shared
// by every backend and by the renderer's state shadow, so that what the renderer believes is set
// and what the device has set agree from the first frame.

#include <array>
#include <cstdint>

#include "platform/d3d8/D3D8Types.h"

namespace platform::d3d8 {

// Default of render state 0..255; states the layer does not know are 0. Float states hold the
// bit pattern of their float (FOGEND 1.0 is 0x3F800000).
std::uint32_t DefaultRenderState(std::uint32_t state);
// Default of texture-stage state 0..28 of stage 0..7 (stage 0 modulates the texture with the
// diffuse colour and selects the texture's alpha, later stages are disabled, and each stage reads
// the coordinate set of its own number).
std::uint32_t DefaultTextureStageState(std::uint32_t stage, std::uint32_t state);

// The whole tables, for copying into a state store.
using RenderStateTable = std::array<std::uint32_t, kRenderStateCount>;
using StageStateTable = std::array<std::array<std::uint32_t, kStageStateCount>, kMaxTextureStages>;
const RenderStateTable& DefaultRenderStates();
const StageStateTable& DefaultStageStates();

}  // namespace platform::d3d8
