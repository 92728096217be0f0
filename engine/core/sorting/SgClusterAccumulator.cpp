/*
 * Queues each offered geometry together with the camera's plane state at that moment. At the end
 * of the frame, the sorter orders the queue, each geometry is drawn with its own plane state
 * restored, and then the queue, the sorter and the camera are cleared.
 */
#include "engine/core/sorting/SgClusterAccumulator.h"

#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/shape/SgGeometry.h"

SgClusterAccumulator::SgClusterAccumulator(bool pointsOnly) : sorter_(pointsOnly) {}

// The sorter's raw pointers are dropped before the queue's references are released.
SgClusterAccumulator::~SgClusterAccumulator() {
    sorter_.ReleaseItems();
    queue_.clear();
}

bool SgClusterAccumulator::StartAccumulating(SgCamera* camera) {
    if (!SgAccumulator::StartAccumulating(camera)) {
        return false;
    }
    sorter_.SetCamera(camera);
    return true;
}

bool SgClusterAccumulator::RegisterObject(SgGeometry* geometry) {
    if (GetCamera() == nullptr || geometry == nullptr) {
        return false;
    }
    Keep(geometry);
    return true;
}

void SgClusterAccumulator::Keep(SgGeometry* geometry) {
    queue_.emplace_back(geometry);
    // A parallel array: entry i belongs to queue entry i.
    planeStates_.push_back(GetCamera()->GetPlaneState());
}

void SgClusterAccumulator::FinishAccumulating() {
    SgCamera* camera = GetCamera();
    // Outside a frame, the queue and plane states stay as they are.
    if (camera == nullptr) {
        return;
    }
    // Held: the renderer's draws run game code.
    const SgPointer<SgCamera> heldCamera = camera;
    const SgPointer<SgRenderer> renderer = camera->GetRenderer();
    sorter_.Sort(queue_);
    sorter_.BeginDrain();
    std::uint32_t index = 0;
    // The sorter reports each item's queue index, which selects that item's saved plane state.
    while (SgGeometry* geometry = sorter_.NextGeometry(&index)) {
        // The camera's current plane state is restored after each draw.
        const SgAVObject::PlaneMask saved = camera->GetPlaneState();
        camera->SetPlaneState(planeStates_[index]);
        if (renderer) {
            renderer->RenderImmediate(camera, geometry);
        }
        camera->SetPlaneState(saved);
    }
    // The sorter's pointers are cleared before the queue drops its references. The base step runs
    // last, so the camera is forgotten only after every draw.
    sorter_.ReleaseItems();
    queue_.clear();
    planeStates_.clear();
    sorter_.SetCamera(nullptr);
    SgAccumulator::FinishAccumulating();
}

SgObject* SgClusterAccumulator::CreateClone() {
    auto* copy = new SgClusterAccumulator(false);
    CopyMembersTo(copy);
    return copy;
}
