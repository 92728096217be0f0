#pragma once
// A camera's viewing frustum: the side extents as slopes at unit distance along the view direction
// (left and bottom usually negative) and the near and far distances.

class SgViewFrustum {
public:
    // Exact comparison of all six values.
    bool operator==(const SgViewFrustum& other) const = default;

    float left = -0.5f;
    float right = 0.5f;
    float top = 0.5f;
    float bottom = -0.5f;
    float nearDistance = 1.0f;
    float farDistance = 2.0f;
};
