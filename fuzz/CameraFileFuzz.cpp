// Feeds arbitrary bytes to the camera file's reader and makes the screens' camera from what it read.

#include "engine/core/scene/SgCamera.h"
#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/library/GameCamera.h"

namespace camera_file_fuzz {

HALVORN_FUZZ_INITIALIZE(CameraFileFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-camera-fuzz");
    return 0;
}

HALVORN_FUZZ_TARGET(CameraFileFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    GameCameraFrustum frustum;
    halvorn::fuzz::ReadXml({reinterpret_cast<const char*>(data), size},
                           [&](TGDataReader& reader) { frustum.Read(reader); });
    SgPointer<SgCamera> camera = CreateGameCamera(frustum);
    camera->Update(0.0f, false);
    return 0;
}

}  // namespace camera_file_fuzz
