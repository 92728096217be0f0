#pragma once
// Loading the device layer at run time, in the shape of loading a library by name and resolving
// its entry: "D3D8.DLL" names the selected backend (OpenGL unless a test selects another), and
// "Direct3DCreate8" is its factory of IDirect3D8 objects.

#include <cstdint>

#include "platform/d3d8/D3D8.h"

namespace platform::d3d8 {

using Direct3DCreate8Function = IDirect3D8* (*)(std::uint32_t sdkVersion);

// A backend as the loader hands it out. A backend with `loadable` false behaves like a missing
// library; one whose `create` is null like a library without the entry.
struct Backend {
    const char* name = "";
    bool loadable = true;
    Direct3DCreate8Function create = nullptr;
};

struct Library;

// The selected backend for the name "D3D8.DLL" (any case); null for other names or an unloadable
// backend.
Library* LoadLibraryA(const char* name);
// The factory for "Direct3DCreate8"; null for other names or a backend without one.
Direct3DCreate8Function GetProcAddress(Library* library, const char* name);
// Lets the library go; false for null.
bool FreeLibrary(Library* library);

// The backend that LoadLibraryA hands out from now on (null: the OpenGL backend). Returns the
// one selected before. Libraries already loaded keep theirs.
const Backend* SelectBackend(const Backend* backend);
// The OpenGL backend.
const Backend& OpenGLBackend();
// True while the selected backend draws through OpenGL, so its device window must carry a context.
bool SelectedBackendUsesOpenGL();

}  // namespace platform::d3d8
