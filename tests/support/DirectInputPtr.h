#pragma once
// Owners of the DirectInput-shaped objects in tests: each is given back with Release.

#include <memory>

#include "platform/dinput/DirectInput.h"

namespace halvorn::test {

struct ReleaseDeleter {
    template <typename T>
    void operator()(T* object) const {
        object->Release();
    }
};
using DevicePtr = std::unique_ptr<platform::dinput::IDirectInputDevice7, ReleaseDeleter>;
using InputPtr = std::unique_ptr<platform::dinput::IDirectInput7, ReleaseDeleter>;

}  // namespace halvorn::test
