#pragma once
// The published name of a device-layer result code, for the renderer's failure messages.

#include <cstdint>

// The name of `result` ("D3DERR_DEVICELOST", "E_FAIL", ...); "UNKNOWN!" for every other value,
// success included. Never null.
const char* GetD3DErrorName(std::int32_t result);
