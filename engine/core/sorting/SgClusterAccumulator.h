#pragma once
// An accumulator that keeps every geometry offered during a frame and, when the frame's scene has
// been culled, draws them in visibility order (far to near, by clusters) through the camera's
// renderer. Each geometry is drawn with the camera's culling-plane state of the moment it was
// offered.

#include <cstdint>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/core/sorting/SgAccumulator.h"
#include "engine/core/sorting/SgClusterSorter.h"

class SgClusterAccumulator : public SgAccumulator {
    SG_DECLARE_CLASS(SgClusterAccumulator, SgAccumulator)

public:
    // `pointsOnly`: bounds are sorted as points (radius 0).
    explicit SgClusterAccumulator(bool pointsOnly = false);
    // Empties the queue.
    ~SgClusterAccumulator() override;

    // The base step; on success the sorter works for the new camera.
    bool StartAccumulating(SgCamera* camera) override;
    // Sorts and draws what was kept, far to near, then empties the queue and forgets the camera.
    // Without a camera it draws nothing and keeps the queue.
    void FinishAccumulating() override;
    // Keeps every geometry (with the camera's plane state) while a frame is being collected;
    // outside a frame nothing is kept (false), so the geometry is drawn at once.
    bool RegisterObject(SgGeometry* geometry) override;

    // Geometry kept for the frame so far.
    std::uint32_t GetQueueSize() const { return static_cast<std::uint32_t>(queue_.size()); }
    const SgClusterSorter& GetSorter() const { return sorter_; }

    // A new accumulator that sorts bounds with their radii.
    SgObject* CreateClone() override;

protected:
    // The registration step without any test.
    void Keep(SgGeometry* geometry);

private:
    // Held while queued: drawing the frame may run game code that releases scene objects.
    std::vector<SgPointer<SgGeometry>> queue_;
    std::vector<SgAVObject::PlaneMask> planeStates_;
    SgClusterSorter sorter_;
};
