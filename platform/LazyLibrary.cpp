#include "platform/LazyLibrary.h"

#include <dlfcn.h>

#include "platform/DebugOutput.h"

namespace platform {

namespace {

void ReportLoadFailure(const std::string& what, const char* reason) {
    const std::string text = what + " could not be loaded: " + (reason != nullptr ? reason : "unknown reason") + "\n";
    OutputDebugStringA(text.c_str());
}

}  // namespace

void* LazyLibrary::Find(const char* function) {
    std::call_once(opened_, [this] { Open(); });
    if (handle_ == nullptr) {
        return nullptr;
    }
    dlerror();
    void* const address = dlsym(handle_, function);
    if (address == nullptr) {
        ReportLoadFailure(std::string(function) + " of " + soname_, dlerror());
    }
    return address;
}

void LazyLibrary::Open() {
    // The library stays loaded until the program ends: its functions may be called from any thread
    // at any time, and unloading would invalidate every address handed out.
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        ReportLoadFailure(soname_, dlerror());
    }
}

}  // namespace platform
