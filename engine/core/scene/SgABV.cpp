/*
 * Holds the program-wide dispatch tables of SgABV and routes each volume operation through them.
 * Pair operations index a kKinds-by-kKinds table and, when the slot is empty, fall back to the
 * exchanged pair, so one installed entry serves both orders. Single-volume operations index by
 * kind, and the two creation hooks are single pointers. Every look-up checks the kind range before
 * indexing, and an empty entry yields false or null. The installers write single slots;
 * ClearDispatch resets the whole structure at once.
 */
#include "engine/core/scene/SgABV.h"

#include <string>

#include "engine/core/object/SgStream.h"

namespace {

constexpr std::uint32_t kKinds = SgABV::kKindCount;

// Function-pointer tables that start out null by value initialisation; a null slot means no
// handler for that kind or pair.
struct Dispatch {
    SgABV::TestVolumesFunction test[kKinds * kKinds] = {};
    SgABV::FindVolumesFunction find[kKinds * kKinds] = {};
    SgABV::TestTriangleFunction testTriangle[kKinds] = {};
    SgABV::FindTriangleFunction findTriangle[kKinds] = {};
    SgABV::LoadFunction load[kKinds] = {};
    SgABV::WorldVolumeHook worldVolume = nullptr;
    SgABV::VertexHook vertices = nullptr;
};

// constinit makes the zeroed tables exist before any dynamic initialisation, so installers called
// from other files' static initialisers find them ready and no later constructor overwrites their
// entries.
constinit Dispatch g_dispatch;

// A volume whose kind lies outside the tables has no entries.
bool ValidKind(std::uint32_t kind) { return kind < kKinds; }

// Row-major slot of an ordered pair: with six kinds, pair (2, 4) lands at 2 * 6 + 4 = 16. The
// result stays within 0 to 35 only when both kinds have passed ValidKind.
std::uint32_t PairIndex(std::uint32_t first, std::uint32_t second) { return first * kKinds + second; }

}  // namespace

bool SgABV::TestVolumes(float time, const SgABV& first, const SgVector3& firstVelocity, const SgABV& second,
                        const SgVector3& secondVelocity) {
    const std::uint32_t a = first.GetKind();
    const std::uint32_t b = second.GetKind();
    // Checked before PairIndex, since an out-of-range kind would index past the tables.
    if (!ValidKind(a) || !ValidKind(b)) {
        return false;
    }
    if (const TestVolumesFunction direct = g_dispatch.test[PairIndex(a, b)]) {
        return direct(time, first, firstVelocity, second, secondVelocity);
    }
    // The exchanged entry is called in its own operand order, so a handler installed for (b, a)
    // still receives the kind-b volume first with its own velocity.
    if (const TestVolumesFunction exchanged = g_dispatch.test[PairIndex(b, a)]) {
        return exchanged(time, second, secondVelocity, first, firstVelocity);
    }
    return false;
}

bool SgABV::FindVolumeIntersection(float time, const SgABV& first, const SgVector3& firstVelocity, const SgABV& second,
                                   const SgVector3& secondVelocity, float& contactTime, SgVector3& contactPoint,
                                   bool wantNormals, SgVector3& firstNormal, SgVector3& secondNormal) {
    const std::uint32_t a = first.GetKind();
    const std::uint32_t b = second.GetKind();
    if (!ValidKind(a) || !ValidKind(b)) {
        return false;
    }
    if (const FindVolumesFunction direct = g_dispatch.find[PairIndex(a, b)]) {
        return direct(time, first, firstVelocity, second, secondVelocity, contactTime, contactPoint, wantNormals,
                      firstNormal, secondNormal);
    }
    if (const FindVolumesFunction exchanged = g_dispatch.find[PairIndex(b, a)]) {
        // The normals are exchanged too, so firstNormal still describes first; contactTime and
        // contactPoint belong to both sides and pass unchanged.
        return exchanged(time, second, secondVelocity, first, firstVelocity, contactTime, contactPoint, wantNormals,
                         secondNormal, firstNormal);
    }
    return false;
}

bool SgABV::TestTriangle(float time, const SgABV& volume, const SgVector3& volumeVelocity, const SgVector3& p0,
                         const SgVector3& p1, const SgVector3& p2, const SgVector3& triangleVelocity) {
    const std::uint32_t kind = volume.GetKind();
    // An out-of-range kind picks null instead of reading the table, and the && then skips the
    // call.
    const TestTriangleFunction entry = ValidKind(kind) ? g_dispatch.testTriangle[kind] : nullptr;
    return entry != nullptr && entry(time, volume, volumeVelocity, p0, p1, p2, triangleVelocity);
}

bool SgABV::FindTriangleIntersection(float time, const SgABV& volume, const SgVector3& volumeVelocity,
                                     const SgVector3& p0, const SgVector3& p1, const SgVector3& p2,
                                     const SgVector3& triangleVelocity, float& contactTime, SgVector3& contactPoint,
                                     bool wantNormals, SgVector3& volumeNormal, SgVector3& triangleNormal) {
    const std::uint32_t kind = volume.GetKind();
    const FindTriangleFunction entry = ValidKind(kind) ? g_dispatch.findTriangle[kind] : nullptr;
    return entry != nullptr && entry(time, volume, volumeVelocity, p0, p1, p2, triangleVelocity, contactTime,
                                     contactPoint, wantNormals, volumeNormal, triangleNormal);
}

SgABV* SgABV::CreateFromVertices(std::uint32_t count, const SgVector3* vertices) {
    // With no hook installed every request yields null, whatever the count.
    return g_dispatch.vertices != nullptr ? g_dispatch.vertices(count, vertices) : nullptr;
}

SgABV* SgABV::CreateWorldVolume(const SgABV& modelVolume, const SgXform& transform) {
    return g_dispatch.worldVolume != nullptr ? g_dispatch.worldVolume(modelVolume, transform) : nullptr;
}

SgABV* SgABV::LoadFromStream(SgStream& stream) {
    std::uint32_t kind = 0;
    // A failed read of the kind returns null here without adding a message of its own.
    if (!stream.ReadUInt32(kind)) {
        return nullptr;
    }
    const LoadFunction load = ValidKind(kind) ? g_dispatch.load[kind] : nullptr;
    if (load == nullptr) {
        // Both messages carry the kind number, e.g. kind 9 gives "a bound volume of kind 9 cannot
        // be read".
        stream.Fail("a bound volume of kind " + std::to_string(kind) + " cannot be read");
        return nullptr;
    }
    SgABV* volume = load(stream);
    if (volume == nullptr) {
        // The loader has already read an unknown amount, so the stream is failed here too; the
        // null is still returned to the caller.
        stream.Fail("a bound volume of kind " + std::to_string(kind) + " did not load");
    }
    return volume;
}

void SgABV::SetTestVolumes(std::uint32_t first, std::uint32_t second, TestVolumesFunction entry) {
    // Out-of-range kinds are ignored without a message. Each order of a pair is its own slot:
    // installing (a, b) alone serves both orders through the fallback, while installing both lets
    // each order reach its own entry.
    if (ValidKind(first) && ValidKind(second)) {
        g_dispatch.test[PairIndex(first, second)] = entry;
    }
}

void SgABV::SetFindVolumes(std::uint32_t first, std::uint32_t second, FindVolumesFunction entry) {
    if (ValidKind(first) && ValidKind(second)) {
        g_dispatch.find[PairIndex(first, second)] = entry;
    }
}

void SgABV::SetTestTriangle(std::uint32_t kind, TestTriangleFunction entry) {
    if (ValidKind(kind)) {
        g_dispatch.testTriangle[kind] = entry;
    }
}

void SgABV::SetFindTriangle(std::uint32_t kind, FindTriangleFunction entry) {
    if (ValidKind(kind)) {
        g_dispatch.findTriangle[kind] = entry;
    }
}

void SgABV::SetLoader(std::uint32_t kind, LoadFunction entry) {
    if (ValidKind(kind)) {
        g_dispatch.load[kind] = entry;
    }
}

void SgABV::SetWorldVolumeHook(WorldVolumeHook hook) { g_dispatch.worldVolume = hook; }

void SgABV::SetVertexHook(VertexHook hook) { g_dispatch.vertices = hook; }

// Assigning a value-initialised Dispatch nulls every table slot and both hooks in one step.
void SgABV::ClearDispatch() { g_dispatch = Dispatch{}; }
