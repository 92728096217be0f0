#pragma once
// Plays a list of textures as a flip-book on one map slot of a texturing property: frames are
// equally spaced in time from the start time, and each update puts the frame of the moment into
// the slot, making the map when the property has none there.

#include <cstdint>
#include <vector>

#include "engine/animation/SgTimeController.h"
#include "engine/geometry/image/SgTexture.h"

class SgFlipController : public SgTimeController {
    SG_DECLARE_CLASS(SgFlipController, SgTimeController)

public:
    static constexpr float kDefaultSecondsPerFrame = 1.0f / 30.0f;
    // Highest map slot an update fills with a new map: a slot from a file may be any number, and
    // the property grows its slot array up to the slot it is given.
    static constexpr std::uint32_t kMaxNewMapSlot = 63;

    // No frames, slot 0, start time FLT_MAX, duration 0, 1/30 s per frame.
    SgFlipController() = default;

    // Stores the texture (counted; null clears the frame) at `index`, growing the list to index + 1
    // when needed, then recomputes the times.
    void SetTexture(SgTexture* texture, std::uint32_t index);
    // The frame's texture; null at or beyond the frame count.
    SgTexture* GetTexture(std::uint32_t index) const;
    std::uint32_t GetFrameCount() const { return static_cast<std::uint32_t>(textures_.size()); }
    std::uint32_t GetCurrentIndex() const { return currentIndex_; }
    std::uint32_t GetAffectedMap() const { return affectedMap_; }
    void SetAffectedMap(std::uint32_t slot) { affectedMap_ = slot; }
    float GetSecondsPerFrame() const { return secondsPerFrame_; }
    void SetSecondsPerFrame(float seconds);
    float GetStartTime() const { return flipStartTime_; }
    // Stores the start time; the key range becomes start time .. start time + duration. The
    // duration and current frame are not recomputed.
    void SetStartTime(float time);
    float GetDuration() const { return duration_; }

    // Unless inactive, or at the last time without a forced update: picks the frame for the key
    // time, (key time - low key time) * frames / duration, held to the last frame (a time before
    // the start, or one that is not a number, gives the last frame too), and puts its texture into
    // the affected map of the target property. Without frames, or with a duration that is not
    // above 0, nothing happens.
    void Update(float time) override;
    // The target must be a texturing property.
    bool TargetIsRequiredType() const override;

    SgObject* CreateClone() override;
    // Record after the SgTimeController part: affected map, start time, seconds per frame,
    // texture count, the textures' link ids. A count the rest of the file cannot hold fails the
    // load.
    void LoadFromStream(SgStream& stream) override;
    // The frames are linked only when the controller has a target; the times are recomputed.
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, the same slot, start time, duration and seconds per frame (not
    // the textures).
    bool IsEqualTo(const SgObject* other) const override;

private:
    // Duration := frames * seconds per frame; high key time := start + duration; a current frame
    // beyond the list returns to 0.
    void RecomputeTimes();

    std::vector<SgPointer<SgTexture>> textures_;
    std::uint32_t currentIndex_ = 0;
    std::uint32_t affectedMap_ = 0;
    float flipStartTime_ = FLT_MAX;
    float duration_ = 0.0f;
    float secondsPerFrame_ = kDefaultSecondsPerFrame;
    // How many texture link ids the load read; taken by the link step.
    std::uint32_t loadedCount_ = 0;
};
