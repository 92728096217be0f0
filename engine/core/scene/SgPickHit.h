#pragma once
// One hit of a ray pick: the object hit, the point and distance along the ray, and what the
// picker asked the shape for (triangle, texture coordinate, normal, colour).

#include <cstdint>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"

class SgAVObject;

class SgPickHit {
public:
    // A hit on `object` (held by a counted reference; may be null) with the defaults below.
    explicit SgPickHit(SgAVObject* object);
    ~SgPickHit();
    SgPickHit(const SgPickHit&) = delete;
    SgPickHit& operator=(const SgPickHit&) = delete;

    SgAVObject* GetObject() const;

    // A second counted reference: the shape's model data when a shape made the hit.
    SgPointer<SgObject> data;
    SgVector3 point;        // model or world space, as the picker's coordinate mode asks
    float distance = 0.0f;  // ray parameter; equal on the world and the model-space ray
    std::uint16_t triangle = 0;
    std::uint16_t corners[3] = {0, 0, 0};
    float texCoord[2] = {0.0f, 0.0f};
    SgVector3 normal;  // unit length when asked for, else zero
    SgRGBA color{1.0f, 1.0f, 1.0f, 1.0f};

private:
    SgObject* object_;  // counted reference
};
