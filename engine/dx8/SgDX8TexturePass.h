#pragma once
// One pass of a draw: up to eight texture stages drawn together, blended into the frame buffer by
// `blend` (every pass but the first). Stages are placed in order and not owned.

#include <array>
#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgAlphaProperty.h"

class SgDX8TextureStage;
class SgDX8TexturePipelineManager;

class SgDX8TexturePass {
public:
    static constexpr std::uint32_t kMaxStages = 8;
    static constexpr std::uint32_t kSkipPass = 0x40000000;

    struct Room {
        std::uint32_t stages = 0;
        std::uint32_t textures = 0;
    };

    // Empty: no stage placed, no blend.
    void Reset();

    // Places `stage` after the last one; a following stage combines with the current colour
    // (argument 2) and takes its texture, or the diffuse colour without one, as argument 1. False
    // (nothing placed) when all eight slots are taken.
    bool AddStage(SgDX8TextureStage* stage);
    // Places a pair within the texture limit: 0 nothing, 1 `first` only, 2 `second` only, 3 both.
    // Nothing when the texture limit is reached; `second` joins `first` only when two textures fit;
    // `second` alone is refused when `refuseSecondAlone`.
    std::uint32_t AddStagePair(SgDX8TextureStage* first, SgDX8TextureStage* second, bool refuseSecondAlone,
                               const SgDX8TexturePipelineManager& pipeline);
    // Stages and textures still free under the pipeline's limits (never below 0).
    Room GetRoom(const SgDX8TexturePipelineManager& pipeline) const;

    // Applies the placed stages, disables the stage after the last one and points the coordinate
    // index of every further stage below the stage limit back at its own set. kSkipPass when the
    // pass has no stage, else 0.
    std::uint32_t Apply(SgDX8TexturePipelineManager& pipeline);

    bool IsEmpty() const { return stageCount_ == 0; }
    std::uint32_t GetStageCount() const { return stageCount_; }
    std::uint32_t GetTextureCount() const { return textureCount_; }
    SgDX8TextureStage* GetStage(std::uint32_t index) const { return index < stageCount_ ? stages_[index] : nullptr; }

    const SgAlphaProperty* GetBlend() const { return blend_.Get(); }
    void SetBlend(SgAlphaProperty* blend) { blend_ = blend; }

private:
    // Stages are placed without gaps, so the next stage index and the stages used are one count.
    std::uint32_t stageCount_ = 0;
    std::uint32_t textureCount_ = 0;
    std::array<SgDX8TextureStage*, kMaxStages> stages_{};
    SgPointer<SgAlphaProperty> blend_;
};
