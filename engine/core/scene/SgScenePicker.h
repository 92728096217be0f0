#pragma once
// Casts a ray into a scene graph and collects the hits: all of them, sorted by distance or in the
// order found, or only the nearest. The scene objects' pick operations read its settings and add
// the hit records.

#include <cstdint>

#include "engine/core/containers/SgTArray.h"
#include "engine/core/object/SgPointer.h"

class SgAVObject;
class SgPickHit;
class SgVector3;

class SgScenePicker {
public:
    enum PickMode : std::uint32_t { FIND_ALL = 0, FIND_FIRST = 1 };
    enum SortMode : std::uint32_t { SORT = 0, NO_SORT = 1 };
    enum IntersectMode : std::uint32_t { BOUND_ONLY = 0, TRIANGLES = 1 };
    enum CoordinateMode : std::uint32_t { MODEL_COORDINATES = 0, WORLD_COORDINATES = 1 };

    // Find all, sorted, triangles, world coordinates, back faces culled, app-culled objects
    // picked, no OBB trees, nothing extra asked for, no root, no hits.
    SgScenePicker();
    // Deletes the hits and releases the root.
    ~SgScenePicker();
    SgScenePicker(const SgScenePicker&) = delete;
    SgScenePicker& operator=(const SgScenePicker&) = delete;

    // Casts the ray (direction of any non-zero length) through the root's pick operation. Without
    // `append` the previous hits are deleted first. False when nothing was hit (no root, or the
    // hit array is empty). Afterwards, unless the sort mode is NO_SORT or the mode is bound only:
    // FIND_FIRST keeps only the nearest hit (the first found of equal ones) at index 0; FIND_ALL
    // sorts the hits by ascending distance.
    bool PickObjects(const SgVector3& origin, const SgVector3& direction, bool append);
    // Deletes every hit record and empties the array.
    void ClearResults();

    // Number of hits held, and the hit at an index (null for an empty slot or past the end).
    std::uint32_t GetHitCount() const { return hits_.GetEffectiveSize(); }
    SgPickHit* GetHit(std::uint32_t index) const { return hits_.GetAt(index); }
    // The hit added most recently, null when none.
    SgPickHit* GetLastHit() const { return lastHit_; }

    // For the scene objects' pick operations: takes ownership of `hit` and appends it (or, with
    // `firstFree`, puts it in the first empty slot); it becomes the last hit.
    void AddHit(SgPickHit* hit, bool firstFree = false);
    // Whether the traversal may stop at the first hit (find first without sorting).
    bool StopsAtFirstHit() const { return pickMode == FIND_FIRST && sortMode == NO_SORT; }

    void SetRoot(SgAVObject* root);
    SgAVObject* GetRoot() const { return root_; }

    PickMode pickMode = FIND_ALL;
    SortMode sortMode = SORT;
    IntersectMode intersectMode = TRIANGLES;
    CoordinateMode coordinateMode = WORLD_COORDINATES;
    bool cullBackFaces = true;
    bool observeAppCulled = false;  // skip app-culled objects and their subtrees
    bool useOBBTrees = false;       // shapes in the OBB mode pick through their trees
    bool wantTexCoords = false;
    bool wantNormals = false;
    bool smoothNormals = false;  // blend the vertex normals instead of the face normal
    bool wantColors = false;

private:
    void KeepNearest();
    void SortByDistance();

    SgPointer<SgAVObject> root_;
    SgTArray<SgPickHit*> hits_{1, 1};
    SgPickHit* lastHit_ = nullptr;
};
