#pragma once
// The camera the screens draw through, with its frustum from "Data/camera.xml"
// ("Camera"/"Frustrum" with "Width", "Height", "Near", "Far").

#include "engine/core/object/SgPointer.h"

class SgCamera;
class TGDataReader;

// The frustum values; the defaults stand for a missing file, element or value.
struct GameCameraFrustum {
    float width = 0.25f;
    float height = 0.185f;
    float nearPlane = 20.0f;
    float farPlane = 1000.0f;

    // Reads "Camera"/"Frustrum" from the reader (the values present replace the defaults).
    void Read(TGDataReader& reader);
};

// A new camera: frustum left -Width, right Width, top Height, bottom -Height, near and far as read
// (near raised to at least far / 10000 and 0.1), viewport the whole screen.
SgPointer<SgCamera> CreateGameCamera(const GameCameraFrustum& frustum);
// The same from "Data/camera.xml" (the defaults when it is missing).
SgPointer<SgCamera> CreateGameCamera();
