#pragma once
// Collects the geometry a camera finds visible during one frame instead of drawing it at once, and
// draws what it kept when the frame's scene has been culled. This is the abstract collector; the
// kinds that sort what they keep derive from it.

#include "engine/core/object/SgObject.h"

class SgCamera;
class SgGeometry;

class SgAccumulator : public SgObject {
    SG_DECLARE_CLASS(SgAccumulator, SgObject)

public:
    // Starts collecting for `camera`'s frame; false (nothing changes) while a frame is being
    // collected already.
    virtual bool StartAccumulating(SgCamera* camera);
    // Ends the frame: draws what was kept (the kinds that keep geometry) and forgets the camera.
    virtual void FinishAccumulating();
    // Offers a visible geometry; true when the accumulator keeps it to draw later, false when the
    // geometry must be drawn now.
    virtual bool RegisterObject(SgGeometry* geometry) = 0;

    // The camera of the frame being collected; null between frames.
    SgCamera* GetCamera() const { return camera_; }

protected:
    // Records the pair in the clone map; accumulators copy nothing else.
    void CopyMembersTo(SgAccumulator* copy) { RecordClone(this, copy); }

private:
    SgCamera* camera_ = nullptr;
};
