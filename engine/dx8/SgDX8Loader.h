#pragma once
// The process-wide device-layer library, its Direct3DCreate8 entry and the one Direct3D object.
// At most one renderer lives at a time; it releases all of these when it goes, so the next one
// loads them again.

#include "platform/d3d8/D3D8Library.h"

class SgDX8Loader {
public:
    // Loads "D3D8.DLL" and resolves "Direct3DCreate8" when not yet known; null on failure.
    static platform::d3d8::Direct3DCreate8Function LoadEntry();
    // The kept Direct3D object, made (version 220) when there is none; null on failure.
    static platform::d3d8::IDirect3D8* LoadDirect3D();
    static platform::d3d8::IDirect3D8* GetDirect3D();
    // Releases the object, frees the library and forgets the entry.
    static void Unload();
};
