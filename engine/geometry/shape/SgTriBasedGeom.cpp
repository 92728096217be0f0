/*
 * Answers collision and ray-pick queries for triangle shapes from their index data. Corners
 * resolves a triangle to pointers into the model vertices or into the world-vertex cache, and the
 * queries walk triangles through it. Collide first checks the bound spheres. It then picks one
 * answer from the two shapes' propagation modes: the bound answer, one shape's triangles against
 * the other's volume, every triangle pair, or the two OBB trees. The tree is built lazily by
 * CreateCollisionTree, posed again by PrepareTree before each tree query, and dropped by
 * ReplaceData.
 */
#include "engine/geometry/shape/SgTriBasedGeom.h"

#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgViewerStrings.h"
#include "engine/core/scene/SgABV.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgScenePicker.h"
#include "engine/geometry/collision/SgRayTriangleIntersect.h"
#include "engine/geometry/collision/SgTriIntersector.h"

void SgTriBasedGeom::Corners(const SgVector3* vertices, std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                             const SgVector3*& p2) const {
    // All three pointers are nulled first, so every early return leaves them null and callers need
    // only check p0.
    p0 = p1 = p2 = nullptr;
    const SgTriBasedGeomData* data = GetTriData();
    if (vertices == nullptr || data == nullptr || index >= data->GetTriangleCount()) {
        return;
    }
    std::uint16_t i0 = 0;
    std::uint16_t i1 = 0;
    std::uint16_t i2 = 0;
    data->GetTriangleIndices(index, i0, i1, i2);
    const std::uint16_t count = data->GetVertexCount();
    // A triangle that names a vertex past the vertex count keeps its null corners instead of
    // pointing outside the array.
    if (i0 < count && i1 < count && i2 < count) {
        p0 = vertices + i0;
        p1 = vertices + i1;
        p2 = vertices + i2;
    }
}

void SgTriBasedGeom::ModelTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                                          const SgVector3*& p2) const {
    Corners(GetVertices(), index, p0, p1, p2);
}

void SgTriBasedGeom::WorldTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                                          const SgVector3*& p2) const {
    Corners(WorldVertexCache(), index, p0, p1, p2);
}

void SgTriBasedGeom::AddViewerStrings(SgViewerStrings& lines) const {
    SgGeometry::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringPointer("m_pkOBBRoot", obbRoot_.get()));
}

// --- Collision tree -----------------------------------------------------------------------------

void SgTriBasedGeom::ReplaceData(SgGeometryData* data) {
    SgGeometry::ReplaceData(data);
    DestroyCollisionTree();
}

void SgTriBasedGeom::CreateCollisionTree(std::uint32_t leafThreshold) {
    // An existing tree is kept as it is, so the first caller's leaf threshold sticks: a pick
    // builds with 1, and a later collision query with another threshold reuses that tree.
    if (obbRoot_) {
        return;
    }
    const SgTriBasedGeomData* data = GetTriData();
    // The leaves read world corners, so the world vertices must exist (and be current) first.
    const SgVector3* world = RefreshedWorldVertices();
    if (data == nullptr || world == nullptr) {
        return;
    }
    const std::uint16_t count = data->GetTriangleCount();
    // This is a flattened index list with three entries per triangle; with 2 triangles it holds 6
    // entries, and triangle 1 fills entries 3, 4 and 5.
    std::vector<std::uint16_t> triangles(3u * count);
    for (std::uint16_t t = 0; t < count; ++t) {
        data->GetTriangleIndices(t, triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]);
    }
    obbRoot_ = SgOBBRoot::Create(count, triangles, GetVertices(), world, data->GetVertexCount(), leafThreshold);
}

void SgTriBasedGeom::DestroyCollisionTree() { obbRoot_.reset(); }

const SgVector3* SgTriBasedGeom::RefreshedWorldVertices() {
    const SgVector3* world = GetWorldVertices();
    RefreshWorldVertices();
    return world;
}

bool SgTriBasedGeom::PrepareTree(float timeStep) {
    if (!obbRoot_) {
        return false;
    }
    // Time step, velocity and transform are set again for every query, since the shape may have
    // moved since the tree was built; the world vertices are fetched and refreshed as well.
    obbRoot_->SetTimeStep(timeStep);
    obbRoot_->SetVelocity(GetWorldVelocity());
    obbRoot_->SetWorldTransform(GetWorldTransform());
    obbRoot_->SetWorldVertices(RefreshedWorldVertices());
    // A tree left without world vertices cannot be searched, and the caller treats that as no
    // contact.
    return obbRoot_->GetWorldVertices() != nullptr;
}

// --- Collision queries --------------------------------------------------------------------------

bool SgTriBasedGeom::TestCollisions(float timeStep, const SgCollisionParticipant& self,
                                    const SgCollisionParticipant& other) {
    return Collide(Query::Test, timeStep, self, other) != 0;
}

int SgTriBasedGeom::FindCollisions(float timeStep, const SgCollisionParticipant& self,
                                   const SgCollisionParticipant& other) {
    return Collide(Query::Find, timeStep, self, other);
}

int SgTriBasedGeom::Collide(Query query, float timeStep, const SgCollisionParticipant& self,
                            const SgCollisionParticipant& other) {
    const bool test = query == Query::Test;
    SgAVObject* partner = other.geometry;
    // With no partner geometry, a test reports contact and a find reports no stop.
    if (partner == nullptr) {
        return test ? 1 : 0;
    }
    // The bound-sphere test gates every mode below; a miss here means no contact of any kind.
    if (!TestCollision(timeStep, *partner)) {
        return 0;
    }
    const CollisionPropagation mine = GetCollisionPropagation();
    const CollisionPropagation theirs = partner->GetCollisionPropagation();
    const int stopped = test ? 1 : 0;  // the answer of a side that gives no geometry-level answer

    // A node partner whose mode reaches its triangles or trees answers the query itself, with the
    // participants swapped so that it is the self side; otherwise this shape answers against the
    // node's volume.
    if (partner->IsDerivedFrom(SgNode::kClassInfo)) {
        if (theirs == USE_TRIANGLES || theirs == USE_OBBS) {
            return test ? (partner->TestCollisions(timeStep, other, self) ? 1 : 0)
                        : partner->FindCollisions(timeStep, other, self);
        }
        switch (mine) {
            case NONE:
                return BoundAnswer(query, timeStep, self, other);
            case USE_TRIANGLES:
                RefreshedWorldVertices();
                return TrianglesAgainstVolume(query, timeStep, *this, *partner, self, other);
            case USE_OBBS:
                // USE_OBBS against a node builds no tree: it only makes sure this shape has a
                // model volume, then gives the bound answer.
                EnsureModelVolume(*this);
                return BoundAnswer(query, timeStep, self, other);
            case CONTINUE:
                return stopped;
        }
        return 0;
    }
    // A partner that is neither a node nor a triangle shape gives no geometry-level answer.
    auto* shape = SgDynamicCast<SgTriBasedGeom>(partner);
    if (shape == nullptr) {
        return stopped;
    }
    if (mine == CONTINUE) {
        return stopped;
    }
    // When the partner only continues, this shape still refreshes its world vertices unless it is
    // in USE_OBBS mode, then answers as stopped.
    if (theirs == CONTINUE) {
        if (mine != USE_OBBS) {
            RefreshedWorldVertices();
        }
        return stopped;
    }
    // The mode table, with this shape's mode first: NONE/NONE gives the bound answer;
    // NONE/TRIANGLES tests their triangles against this volume; NONE/OBBS gives the bound answer
    // after their model volume is made; TRIANGLES/NONE and TRIANGLES/OBBS test this shape's
    // triangles against their volume; TRIANGLES/TRIANGLES tests every pair; OBBS/NONE gives the
    // bound answer; OBBS/TRIANGLES tests their triangles against this volume; OBBS/OBBS searches
    // the trees.
    switch (mine) {
        case NONE:
            if (theirs == NONE) {
                return BoundAnswer(query, timeStep, self, other);
            }
            if (theirs == USE_TRIANGLES) {
                shape->RefreshedWorldVertices();
                return TrianglesAgainstVolume(query, timeStep, *shape, *this, self, other);
            }
            EnsureModelVolume(*shape);
            return BoundAnswer(query, timeStep, self, other);
        case USE_TRIANGLES:
            RefreshedWorldVertices();
            if (theirs == NONE) {
                return TrianglesAgainstVolume(query, timeStep, *this, *shape, self, other);
            }
            if (theirs == USE_TRIANGLES) {
                shape->RefreshedWorldVertices();
                return TrianglePairs(query, timeStep, *shape, self, other);
            }
            EnsureModelVolume(*shape);
            return TrianglesAgainstVolume(query, timeStep, *this, *shape, self, other);
        case USE_OBBS:
            if (theirs == NONE) {
                // Only a find refreshes the partner's world vertices here; a test skips that step.
                if (!test) {
                    shape->RefreshedWorldVertices();
                }
                EnsureModelVolume(*this);
                return BoundAnswer(query, timeStep, self, other);
            }
            if (theirs == USE_TRIANGLES) {
                shape->RefreshedWorldVertices();
                EnsureModelVolume(*this);
                return TrianglesAgainstVolume(query, timeStep, *shape, *this, self, other);
            }
            // Only a pair of shapes that are both in USE_OBBS mode reaches the trees.
            return Trees(query, timeStep, *shape, self, other);
        case CONTINUE:
            break;
    }
    return stopped;
}

int SgTriBasedGeom::BoundAnswer(Query query, float timeStep, const SgCollisionParticipant& self,
                                const SgCollisionParticipant& other) {
    if (query == Query::Test) {
        return TestCollision(timeStep, *other.geometry) ? 1 : 0;
    }
    SgCollisionRecord record = MakeRecord(self, other);
    // The find fills the time, point and both normals of the record; the result is 1 only when a
    // callback asks to stop.
    if (!FindCollision(timeStep, *other.geometry, record.time, record.point, true, record.normal0, record.normal1)) {
        return 0;
    }
    return InvokeCollisionCallbacks(record) ? 1 : 0;
}

SgCollisionRecord SgTriBasedGeom::MakeRecord(const SgCollisionParticipant& self, const SgCollisionParticipant& other) {
    SgCollisionRecord record;
    record.object0 = self.object;
    record.object1 = other.object;
    // geometry0 is always this shape, whichever shape supplies the triangles, so normal0 always
    // belongs to this shape.
    record.geometry0 = this;
    record.geometry1 = other.geometry;
    return record;
}

void SgTriBasedGeom::EnsureModelVolume(SgTriBasedGeom& shape) {
    // Nothing happens when a model volume already exists, when the shape has no data or vertices,
    // or when creation returns no volume.
    if (shape.GetModelABV() != nullptr) {
        return;
    }
    const SgGeometryData* data = shape.GetModelData();
    if (data == nullptr || shape.GetVertices() == nullptr) {
        return;
    }
    if (SgABV* volume = SgABV::CreateFromVertices(data->GetVertexCount(), shape.GetVertices())) {
        shape.SetModelABV(volume);
    }
}

int SgTriBasedGeom::TrianglesAgainstVolume(Query query, float timeStep, SgTriBasedGeom& shape, SgAVObject& holder,
                                           const SgCollisionParticipant& self, const SgCollisionParticipant& other) {
    // The world volume follows the model volume; a holder with neither touches no triangle.
    if (holder.GetModelABV() == nullptr && holder.GetWorldABV() == nullptr) {
        return 0;
    }
    // The world volume is brought up to date from the model volume before the triangle tests read
    // it.
    holder.UpdateWorldABV();
    const SgABV* volume = holder.GetWorldABV();
    const SgTriBasedGeomData* data = shape.GetTriData();
    if (volume == nullptr || data == nullptr) {
        return 0;
    }
    // This decides which record normal belongs to the volume. With this shape's triangles, the
    // triangle normal goes to normal0 and the volume normal to normal1; with the partner's
    // triangles it is the other way round.
    const bool shapeIsThis = &shape == this;
    for (std::uint16_t i = 0; i < data->GetTriangleCount(); ++i) {
        const SgVector3* p0 = nullptr;
        const SgVector3* p1 = nullptr;
        const SgVector3* p2 = nullptr;
        shape.WorldTriangleCorners(i, p0, p1, p2);
        // Triangles without world corners (no cache yet, or an index past the vertices) are
        // skipped rather than counted as contact.
        if (p0 == nullptr) {
            continue;
        }
        // A test stops at the first touching triangle.
        if (query == Query::Test) {
            if (SgABV::TestTriangle(timeStep, *volume, holder.GetWorldVelocity(), *p0, *p1, *p2,
                                    shape.GetWorldVelocity())) {
                return 1;
            }
            continue;
        }
        SgCollisionRecord record = MakeRecord(self, other);
        SgVector3& volumeNormal = shapeIsThis ? record.normal1 : record.normal0;
        SgVector3& triangleNormal = shapeIsThis ? record.normal0 : record.normal1;
        // A find gives each intersecting triangle its own record and callback and stops only at a
        // callback that asks to stop. So it may report several contacts before returning 1, or
        // report all of them and return 0.
        if (SgABV::FindTriangleIntersection(timeStep, *volume, holder.GetWorldVelocity(), *p0, *p1, *p2,
                                            shape.GetWorldVelocity(), record.time, record.point, true, volumeNormal,
                                            triangleNormal) &&
            InvokeCollisionCallbacks(record)) {
            return 1;
        }
    }
    return 0;
}

int SgTriBasedGeom::TrianglePairs(Query query, float timeStep, SgTriBasedGeom& shape,
                                  const SgCollisionParticipant& self, const SgCollisionParticipant& other) {
    const SgTriBasedGeomData* mine = GetTriData();
    const SgTriBasedGeomData* theirs = shape.GetTriData();
    if (mine == nullptr || theirs == nullptr) {
        return 0;
    }
    const SgVector3& velocity = GetWorldVelocity();
    const SgVector3& otherVelocity = shape.GetWorldVelocity();
    // Every triangle of this shape is paired with every triangle of the partner; 100 by 200
    // triangles means 20,000 intersector setups.
    for (std::uint16_t i = 0; i < mine->GetTriangleCount(); ++i) {
        const SgVector3* a[3] = {};
        WorldTriangleCorners(i, a[0], a[1], a[2]);
        if (a[0] == nullptr) {
            continue;
        }
        for (std::uint16_t j = 0; j < theirs->GetTriangleCount(); ++j) {
            const SgVector3* b[3] = {};
            shape.WorldTriangleCorners(j, b[0], b[1], b[2]);
            if (b[0] == nullptr) {
                continue;
            }
            SgTriIntersector pair;
            // Each triangle moves with its own shape's world velocity over the time step.
            pair.Init(a[0], a[1], a[2], &velocity, b[0], b[1], b[2], &otherVelocity);
            if (query == Query::Test) {
                if (pair.Test(timeStep)) {
                    return 1;
                }
                continue;
            }
            SgCollisionRecord record = MakeRecord(self, other);
            if (pair.Find(timeStep, record.time, record.point, true, record.normal0, record.normal1) &&
                InvokeCollisionCallbacks(record)) {
                return 1;
            }
        }
    }
    return 0;
}

int SgTriBasedGeom::Trees(Query query, float timeStep, SgTriBasedGeom& shape, const SgCollisionParticipant& self,
                          const SgCollisionParticipant& other) {
    // Each tree is built on first use with its own participant's leaf threshold; a tree that
    // already exists is kept.
    CreateCollisionTree(self.leafThreshold);
    shape.CreateCollisionTree(other.leafThreshold);
    // A shape without triangles has no tree and touches nothing.
    if (!PrepareTree(timeStep) || !shape.PrepareTree(timeStep)) {
        return 0;
    }
    if (query == Query::Test) {
        // Each participant's depth is passed to the tree search in the same order as the two
        // trees.
        return obbRoot_->TestCollision(*shape.obbRoot_, self.depth, other.depth) ? 1 : 0;
    }
    return obbRoot_->FindCollision(*shape.obbRoot_, self.object, other.object, this, &shape, self.depth, other.depth)
               ? 1
               : 0;
}

// --- Ray pick -----------------------------------------------------------------------------------

bool SgTriBasedGeom::FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) {
    // App-culled shapes are skipped only when the picker asks for it.
    if (picker.observeAppCulled && GetAppCulled()) {
        return false;
    }
    if (!RayHitsWorldBound(origin, direction)) {
        return false;
    }
    // BOUND_ONLY reports a hit that holds only the shape and its data; no point, distance or
    // triangle is filled.
    if (picker.intersectMode == SgScenePicker::BOUND_ONLY) {
        auto* hit = new SgPickHit(this);
        hit->data = GetModelData();
        picker.AddHit(hit);
        return true;
    }
    // The tree path sets the transform and the world vertices but not the time step or velocity,
    // unlike PrepareTree.
    if (picker.useOBBTrees && GetCollisionPropagation() == USE_OBBS) {
        CreateCollisionTree(1);
        if (!obbRoot_) {
            return false;
        }
        obbRoot_->SetWorldTransform(GetWorldTransform());
        obbRoot_->SetWorldVertices(RefreshedWorldVertices());
        bool found = false;
        obbRoot_->FindIntersections(origin, direction, picker, found, this);
        return found;
    }
    return PickTriangles(origin, direction, picker);
}

bool SgTriBasedGeom::PickTriangles(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) {
    const SgTriBasedGeomData* data = GetTriData();
    const SgVector3* vertices = GetVertices();
    const SgXform& world = GetWorldTransform();
    // A zero scale cannot be inverted, so the shape gives no hit.
    if (data == nullptr || vertices == nullptr || !(world.scale != 0.0f)) {
        return false;
    }
    // The ray in model space, scaled so that its parameter is the same as on the world ray.
    const float inverseScale = 1.0f / world.scale;
    // For example, with scale 2 a world point at origin + 5 × direction lies at modelOrigin + 5 ×
    // modelDirection, because origin offset and direction are divided by the same scale.
    const SgVector3 modelOrigin = inverseScale * SgVectorTimesMatrix(origin - world.translation, world.rotation);
    const SgVector3 modelDirection = inverseScale * SgVectorTimesMatrix(direction, world.rotation);
    const bool inWorld = picker.coordinateMode == SgScenePicker::WORLD_COORDINATES;
    const std::uint16_t vertexCount = data->GetVertexCount();
    bool found = false;
    for (std::uint16_t t = 0; t < data->GetTriangleCount(); ++t) {
        std::uint16_t c[3] = {0, 0, 0};
        data->GetTriangleIndices(t, c[0], c[1], c[2]);
        // Triangles that name a vertex past the vertex count are skipped.
        if (c[0] >= vertexCount || c[1] >= vertexCount || c[2] >= vertexCount) {
            continue;
        }
        SgVector3 point;
        float distance = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        if (!SgRayTriangleIntersect(modelOrigin, modelDirection, vertices[c[0]], vertices[c[1]], vertices[c[2]],
                                    picker.cullBackFaces, point, distance, u, v)) {
            continue;
        }
        // These are barycentric weights: w for corner 0, u for corner 1 and v for corner 2; u 0.25
        // and v 0.5 give w 0.25.
        const float w = 1.0f - u - v;
        auto* hit = new SgPickHit(this);
        hit->data = GetModelData();
        // The point goes back through the world transform only in world-coordinate mode; otherwise
        // it stays in model space.
        hit->point = inWorld ? world.TransformPoint(point) : point;
        hit->distance = distance;
        hit->triangle = t;
        for (int k = 0; k < 3; ++k) {
            hit->corners[k] = c[k];
        }
        if (picker.wantTexCoords) {
            // Without texture coordinates on the shape, the hit keeps its default texture
            // coordinate.
            if (const SgTexCoord* tex = GetTextures()) {
                hit->texCoord[0] = w * tex[c[0]].u + u * tex[c[1]].u + v * tex[c[2]].u;
                hit->texCoord[1] = w * tex[c[0]].v + u * tex[c[1]].v + v * tex[c[2]].v;
            }
        }
        if (picker.wantNormals) {
            const SgVector3* normals = GetNormals();
            // Smooth normals blend the three vertex normals. Otherwise, or when the shape has no
            // normals, the face normal is the cross product of the two edges from corner 0, so
            // which way it faces follows the corner order.
            SgVector3 normal = picker.smoothNormals && normals != nullptr
                                   ? w * normals[c[0]] + u * normals[c[1]] + v * normals[c[2]]
                                   : SgVec3::Cross(vertices[c[1]] - vertices[c[0]], vertices[c[2]] - vertices[c[0]]);
            SgVec3::Normalize(normal);
            // Only the rotation is applied, not the scale or translation, so the normal stays a
            // direction.
            hit->normal = inWorld ? world.rotation * normal : normal;
        }
        if (picker.wantColors) {
            if (const SgRGBA* colors = GetColors()) {
                const SgRGBA& a = colors[c[0]];
                const SgRGBA& b = colors[c[1]];
                const SgRGBA& d = colors[c[2]];
                hit->color = SgRGBA(w * a.r + u * b.r + v * d.r, w * a.g + u * b.g + v * d.g,
                                    w * a.b + u * b.b + v * d.b, w * a.a + u * b.a + v * d.a);
            }
        }
        picker.AddHit(hit);
        found = true;
        // Without a first-hit stop, every triangle the ray crosses becomes its own hit.
        if (picker.StopsAtFirstHit()) {
            break;
        }
    }
    return found;
}
