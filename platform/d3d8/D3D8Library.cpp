/*
 * Mimics loading a library by name and resolving one entry point. LoadLibraryA records the
 * currently selected backend in a heap-allocated Library. GetProcAddress returns that backend's
 * factory, and FreeLibrary deletes the Library. The selection is a single global in which null
 * means the OpenGL backend. Because each Library keeps its own backend pointer, changing the
 * selection does not affect libraries that are already loaded.
 */
#include "platform/d3d8/D3D8Library.h"

#include <strings.h>

#include <string_view>

#include "platform/d3d8/gl/GLBackend.h"

namespace platform::d3d8 {

struct Library {
    const Backend* backend;
};

namespace {

// Null stands for "nothing selected", which Current resolves to the OpenGL backend.
const Backend* g_selected = nullptr;

const Backend& Current() { return g_selected != nullptr ? *g_selected : OpenGLBackend(); }

}  // namespace

const Backend& OpenGLBackend() {
    static const Backend backend{"OpenGL", true, &gl::Direct3DCreate8};
    return backend;
}

Library* LoadLibraryA(const char* name) {
    // strcasecmp makes the name match case-insensitive, so "d3d8.dll" loads as well. A backend
    // marked not loadable fails here, just like a missing library.
    if (name == nullptr || strcasecmp(name, "D3D8.DLL") != 0 || !Current().loadable) {
        return nullptr;
    }
    return new Library{&Current()};
}

Direct3DCreate8Function GetProcAddress(Library* library, const char* name) {
    if (library == nullptr || name == nullptr || std::string_view(name) != "Direct3DCreate8") {
        return nullptr;
    }
    return library->backend->create;
}

bool FreeLibrary(Library* library) {
    if (library == nullptr) {
        return false;
    }
    delete library;
    return true;
}

// Compares addresses, not contents: a separate Backend with identical fields still counts as not
// OpenGL.
bool SelectedBackendUsesOpenGL() { return &Current() == &OpenGLBackend(); }

const Backend* SelectBackend(const Backend* backend) {
    const Backend* before = g_selected;
    g_selected = backend;
    return before;
}

}  // namespace platform::d3d8
