/*
 * Reads the camera's frustum values from the camera data file over the struct's defaults and
 * builds a camera with a symmetric frustum and a viewport covering the whole screen.
 */
#include "game/world/library/GameCamera.h"

#include "engine/core/scene/SgCamera.h"
#include "framework/data/TGImporter.h"
#include "game/world/library/GameDataFiles.h"

void GameCameraFrustum::Read(TGDataReader& reader) {
    // Without a "Camera" element the defaults stay and there is nothing to leave.
    if (!reader.EnterElement("Camera")) {
        return;
    }
    // The element's name is spelt this way in the file.
    if (reader.EnterElement("Frustrum")) {
        reader.ReadFloat("Width", width);
        reader.ReadFloat("Height", height);
        reader.ReadFloat("Near", nearPlane);
        reader.ReadFloat("Far", farPlane);
        reader.LeaveElement();
    }
    reader.LeaveElement();
}

SgPointer<SgCamera> CreateGameCamera(const GameCameraFrustum& frustum) {
    SgPointer<SgCamera> camera(new SgCamera);
    // The frustum is symmetric about the axis. For example, width 0.25 gives left -0.25 and right
    // 0.25, and height 0.185 gives top 0.185 and bottom -0.185.
    camera->SetFrustumWithNearClamp(SgViewFrustum{-frustum.width, frustum.width, frustum.height, -frustum.height,
                                                  frustum.nearPlane, frustum.farPlane});
    camera->SetViewPort(SgViewPort{0.0f, 1.0f, 1.0f, 0.0f});
    return camera;
}

SgPointer<SgCamera> CreateGameCamera() {
    GameCameraFrustum frustum;
    TGImporter reader;
    // A missing or unopenable file leaves the defaults in place.
    if (OpenGameDataFile(reader, "Data/camera.xml")) {
        frustum.Read(reader);
        reader.Close();
    }
    return CreateGameCamera(frustum);
}
