/*
 * Owns the pick hit records in an indexed array whose slots may be empty, deleting them on clear
 * and on destruction. PickObjects runs the root's intersection pass, which reports hits through
 * AddHit, then trims or orders the array by the pick and sort modes.
 */
#include "engine/core/scene/SgScenePicker.h"

#include <utility>

#include "engine/core/scene/SgAVObject.h"
#include "engine/core/scene/SgPickHit.h"

SgScenePicker::SgScenePicker() = default;

SgScenePicker::~SgScenePicker() { ClearResults(); }

void SgScenePicker::SetRoot(SgAVObject* root) { root_ = root; }

void SgScenePicker::ClearResults() {
    // Counts down so that each RemoveAt leaves the lower indices unchanged; empty slots give null,
    // which delete ignores.
    for (std::uint32_t i = hits_.GetSize(); i-- > 0;) {
        delete hits_.RemoveAt(i);
    }
    lastHit_ = nullptr;
}

void SgScenePicker::AddHit(SgPickHit* hit, bool firstFree) {
    if (hit == nullptr) {
        return;
    }
    const std::uint32_t index = firstFree ? hits_.InsertAtFirstFree(hit) : hits_.Add(hit);
    // The picker already owns the hit, so a hit the array did not take is deleted here, and the
    // last hit stays as it was.
    if (index == SgTArray<SgPickHit*>::NO_INDEX) {
        delete hit;
        return;
    }
    lastHit_ = hit;
}

bool SgScenePicker::PickObjects(const SgVector3& origin, const SgVector3& direction, bool append) {
    if (!append) {
        ClearResults();
    }
    // A root that reports a hit but added no record still gives false.
    if (!root_ || !root_->FindIntersections(origin, direction, *this) || hits_.GetEffectiveSize() == 0) {
        return false;
    }
    // Nothing is reordered when sorting is off, the mode is bound only, or fewer than two hits are
    // held.
    if (sortMode == NO_SORT || intersectMode == BOUND_ONLY || hits_.GetEffectiveSize() < 2) {
        return true;
    }
    if (pickMode == FIND_FIRST) {
        KeepNearest();
    } else {
        SortByDistance();
    }
    return true;
}

void SgScenePicker::KeepNearest() {
    SgPickHit* kept = nullptr;
    for (std::uint32_t i = 0; i < hits_.GetSize(); ++i) {
        SgPickHit* hit = hits_.RemoveAt(i);
        if (hit == nullptr) {
            continue;
        }
        // Strict less-than keeps the earliest of equal distances: with distances 3, 1, 1 the hit
        // at index 1 survives.
        if (kept == nullptr || hit->distance < kept->distance) {
            delete std::exchange(kept, hit);
        } else {
            delete hit;
        }
    }
    // Every slot is empty after the loop; RemoveAll resets the size so that SetAt puts the
    // survivor at index 0.
    hits_.RemoveAll();
    hits_.SetAt(0, kept);
    lastHit_ = kept;
}

void SgScenePicker::SortByDistance() {
    const std::uint32_t size = hits_.GetSize();
    // Exchange sort: pass i leaves the smallest remaining distance at i, so 5, 2, 4 becomes 2, 5,
    // 4 and then 2, 4, 5. Pairs involving an empty slot are skipped.
    for (std::uint32_t i = 0; i < size; ++i) {
        for (std::uint32_t j = i + 1; j < size; ++j) {
            SgPickHit* a = hits_.GetAt(i);
            SgPickHit* b = hits_.GetAt(j);
            if (a != nullptr && b != nullptr && b->distance < a->distance) {
                hits_.SetAt(i, b);
                hits_.SetAt(j, a);
            }
        }
    }
}
