#pragma once
// Moves a scene-graph object along the curve through position keys (SgPosData). Float keys
// (SgFloatData) map the key time to a fraction of the path, so the speed along the path is
// animated apart from its shape: a fraction of the key times, or with constant velocity a fraction
// of the arc length. Optionally the object turns to follow the path and banks in curves.

#include <cstdint>
#include <vector>

#include "engine/animation/SgFloatData.h"
#include "engine/animation/SgPosData.h"
#include "engine/animation/SgTimeController.h"
#include "engine/core/math/SgMatrix3x3.h"

class SgPathController : public SgTimeController {
    SG_DECLARE_CLASS(SgPathController, SgTimeController)

public:
    // Flag bits of the path controller.
    static constexpr std::uint16_t kPathChangedBit = 0x0010;  // lengths to be fetched again
    static constexpr std::uint16_t kOpenCurveBit = 0x0020;    // clear: the ends wrap for smoothing
    static constexpr std::uint16_t kSmoothBit = 0x0040;       // direction from the curve's own frame
    static constexpr std::uint16_t kBankBit = 0x0080;
    static constexpr std::uint16_t kConstantVelocityBit = 0x0100;
    static constexpr std::uint16_t kFollowBit = 0x0200;
    static constexpr std::uint16_t kFlipBit = 0x0400;
    static constexpr std::uint16_t kOwnBits = 0x07F0;

    // Holds both data objects (either may be null); path changed and open curve set.
    explicit SgPathController(SgPosData* path = nullptr, SgFloatData* percent = nullptr);

    SgPosData* GetPathData() const { return path_.Get(); }
    SgFloatData* GetPercentData() const { return percent_.Get(); }
    void SetFlag(std::uint16_t bit, bool on);
    bool GetFlag(std::uint16_t bit) const { return (GetFlags() & bit) != 0; }
    std::int32_t GetBankDirection() const { return bankDirection_; }
    void SetBankDirection(std::int32_t direction) { bankDirection_ = direction; }
    float GetMaxBankAngle() const { return maxBankAngle_; }
    void SetMaxBankAngle(float radians) { maxBankAngle_ = radians; }
    // The fraction of a segment at each end over which the direction blends with the neighbour.
    float GetSmoothing() const { return smoothing_; }
    void SetSmoothing(float smoothing) { smoothing_ = smoothing; }
    // The object axis that follows the path: 0 X, 1 Y, 2 Z.
    std::uint16_t GetFollowAxis() const { return followAxis_; }
    void SetFollowAxis(std::uint16_t axis) { followAxis_ = axis; }

    // Arc length of the whole path: built (cumulative lengths per key) when not computed yet,
    // else the stored total.
    float GetTotalLength();
    // Arc length from the key i to the key i + 1 up to the segment parameter u (five-point
    // Gauss-Legendre quadrature of the curve's speed).
    float GetLengthTo(std::uint32_t i, float u) const;
    // The segment (keys i0 and i1 = i0 + 1) and parameter u for a fraction of the path.
    void FindSegment(float percent, std::uint32_t& i0, std::uint32_t& i1, float& u);
    // The follow rotation on segment (i0, i1) at u.
    SgMatrix3x3 GetPathRotation(std::uint32_t i0, std::uint32_t i1, float u) const;

    // Unless inactive, at the last time without a forced update, or without keys in either data:
    // samples the fraction at the key time, finds its place on the path, turns the target to
    // follow (follow bit) and moves it there. A path of one key puts the target on that key.
    void Update(float time) override;
    // The target must be a scene-graph object.
    bool TargetIsRequiredType() const override;

    // Shares both data objects; copies the flag bits from open curve on, bank, smoothing, follow
    // axis and the computed lengths.
    SgObject* CreateClone() override;
    // Record after the SgTimeController part: bank direction, maximum bank angle, smoothing,
    // follow axis (16 bits), the path's and the fraction's link ids.
    void LoadFromStream(SgStream& stream) override;
    // Sets path changed; with constant velocity the lengths are computed at once.
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, equal data, lengths, flag bits 4-10 and settings.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint32_t KindOfPath() const;
    const SgAnimationKey* PathKey(std::uint32_t i) const { return &path_->GetKeys().GetKey(i); }
    SgVector3 Speed(std::uint32_t i, float u) const;
    void FindSegmentByLength(float percent, std::uint32_t& i0, std::uint32_t& i1, float& u);
    void FindSegmentByTime(float percent, std::uint32_t& i0, std::uint32_t& i1, float& u);
    // The normal and curvature at u, blended with the neighbouring segment near its ends.
    void SmoothNormal(std::uint32_t i0, std::uint32_t i1, float u, SgVector3& normal, float& curvature) const;

    std::uint32_t lastSegment_ = 0;
    std::uint32_t lastPercentIndex_ = 0;
    SgPointer<SgPosData> path_;
    SgPointer<SgFloatData> percent_;
    // Cumulative arc length at each path key (empty until computed).
    std::vector<float> lengths_;
    float totalLength_ = -1.0f;
    float maxBankAngle_ = 0.0f;
    float smoothing_ = 0.0f;
    std::uint16_t followAxis_ = 0;
    // Never stored, so banking is never scaled by curvature unless set in code.
    float maxCurvature_ = 0.0f;
    std::int32_t bankDirection_ = 1;
};
