#pragma once
// Abstract bound volume of a scene-graph object, and the program-wide dispatch tables through
// which the scene graph reaches the volume kinds without knowing them. The collision code fills
// the tables; until it does, every entry is empty: tests report no contact, and a volume stored in
// a scene file cannot be read, which fails the load.

#include <cstdint>

class SgStream;
class SgVector3;
class SgXform;

class SgABV {
public:
    // Number of volume kinds; GetKind returns 0 to kKindCount - 1.
    static constexpr std::uint32_t kKindCount = 6;

    virtual ~SgABV() = default;
    virtual std::uint32_t GetKind() const = 0;

    // Entry forms. Velocities are world velocities over the time step.
    using TestVolumesFunction = bool (*)(float time, const SgABV& first, const SgVector3& firstVelocity,
                                         const SgABV& second, const SgVector3& secondVelocity);
    using FindVolumesFunction = bool (*)(float time, const SgABV& first, const SgVector3& firstVelocity,
                                         const SgABV& second, const SgVector3& secondVelocity, float& contactTime,
                                         SgVector3& contactPoint, bool wantNormals, SgVector3& firstNormal,
                                         SgVector3& secondNormal);
    using TestTriangleFunction = bool (*)(float time, const SgABV& volume, const SgVector3& volumeVelocity,
                                          const SgVector3& p0, const SgVector3& p1, const SgVector3& p2,
                                          const SgVector3& triangleVelocity);
    using FindTriangleFunction = bool (*)(float time, const SgABV& volume, const SgVector3& volumeVelocity,
                                          const SgVector3& p0, const SgVector3& p1, const SgVector3& p2,
                                          const SgVector3& triangleVelocity, float& contactTime,
                                          SgVector3& contactPoint, bool wantNormals, SgVector3& volumeNormal,
                                          SgVector3& triangleNormal);
    // Reads one volume of its kind (the kind word already read); null when it cannot.
    using LoadFunction = SgABV* (*)(SgStream& stream);
    using WorldVolumeHook = SgABV* (*)(const SgABV& modelVolume, const SgXform& transform);
    using VertexHook = SgABV* (*)(std::uint32_t count, const SgVector3* vertices);

    // --- Dispatch ---
    // The entry for (kind(first), kind(second)); when that is empty, the entry for the exchanged
    // pair with the operands exchanged; false when both are empty.
    static bool TestVolumes(float time, const SgABV& first, const SgVector3& firstVelocity, const SgABV& second,
                            const SgVector3& secondVelocity);
    // The same look-up; with the operands exchanged the two normals are exchanged as well.
    static bool FindVolumeIntersection(float time, const SgABV& first, const SgVector3& firstVelocity,
                                       const SgABV& second, const SgVector3& secondVelocity, float& contactTime,
                                       SgVector3& contactPoint, bool wantNormals, SgVector3& firstNormal,
                                       SgVector3& secondNormal);
    // The triangle entries of the volume's kind; false when empty.
    static bool TestTriangle(float time, const SgABV& volume, const SgVector3& volumeVelocity, const SgVector3& p0,
                             const SgVector3& p1, const SgVector3& p2, const SgVector3& triangleVelocity);
    static bool FindTriangleIntersection(float time, const SgABV& volume, const SgVector3& volumeVelocity,
                                         const SgVector3& p0, const SgVector3& p1, const SgVector3& p2,
                                         const SgVector3& triangleVelocity, float& contactTime, SgVector3& contactPoint,
                                         bool wantNormals, SgVector3& volumeNormal, SgVector3& triangleNormal);
    // The vertex hook's volume, or null when no hook is installed.
    static SgABV* CreateFromVertices(std::uint32_t count, const SgVector3* vertices);
    // The world-volume hook's volume, or null when no hook is installed.
    static SgABV* CreateWorldVolume(const SgABV& modelVolume, const SgXform& transform);
    // Reads a 32-bit kind and the volume of that kind. A kind outside 0 to 5 or a kind without a
    // loader fails the load (reading nothing further): the volume's bytes could not be skipped.
    static SgABV* LoadFromStream(SgStream& stream);

    // --- Installing entries (null empties an entry); kinds at or above kKindCount are ignored ---
    static void SetTestVolumes(std::uint32_t first, std::uint32_t second, TestVolumesFunction entry);
    static void SetFindVolumes(std::uint32_t first, std::uint32_t second, FindVolumesFunction entry);
    static void SetTestTriangle(std::uint32_t kind, TestTriangleFunction entry);
    static void SetFindTriangle(std::uint32_t kind, FindTriangleFunction entry);
    static void SetLoader(std::uint32_t kind, LoadFunction entry);
    static void SetWorldVolumeHook(WorldVolumeHook hook);
    static void SetVertexHook(VertexHook hook);
    // Empties every table and hook.
    static void ClearDispatch();
};
