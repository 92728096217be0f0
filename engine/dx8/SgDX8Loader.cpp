/*
 * Loads the device library and makes the Direct3D object once per process, keeping both in file
 * globals until Unload. Each call that finds a value already kept returns it.
 */
#include "engine/dx8/SgDX8Loader.h"

using namespace platform::d3d8;

namespace {

Library* g_library = nullptr;
Direct3DCreate8Function g_entry = nullptr;
IDirect3D8* g_d3d = nullptr;

}  // namespace

Direct3DCreate8Function SgDX8Loader::LoadEntry() {
    if (g_entry != nullptr) {
        return g_entry;
    }
    if (g_library == nullptr) {
        g_library = LoadLibraryA("D3D8.DLL");
        if (g_library == nullptr) {
            return nullptr;
        }
    }
    // A failed lookup keeps the library, so a later call only retries the lookup.
    g_entry = GetProcAddress(g_library, "Direct3DCreate8");
    return g_entry;
}

IDirect3D8* SgDX8Loader::LoadDirect3D() {
    if (g_d3d != nullptr) {
        return g_d3d;
    }
    Direct3DCreate8Function create = LoadEntry();
    if (create == nullptr) {
        return nullptr;
    }
    g_d3d = create(D3D_SDK_VERSION);
    return g_d3d;
}

IDirect3D8* SgDX8Loader::GetDirect3D() { return g_d3d; }

void SgDX8Loader::Unload() {
    // The object is released before the library that holds its code is freed.
    if (g_d3d != nullptr) {
        g_d3d->Release();
        g_d3d = nullptr;
    }
    if (g_library != nullptr) {
        FreeLibrary(g_library);
        g_library = nullptr;
    }
    g_entry = nullptr;
}
