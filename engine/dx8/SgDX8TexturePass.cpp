/*
 * Collects the texture stages of one draw pass, at most kMaxStages, and counts those that carry a
 * texture. Stage and texture limits come from the pipeline manager's static getters. Apply sets
 * every collected stage in order and disables the rest. Reset clears the pass before it is filled
 * again.
 */
#include "engine/dx8/SgDX8TexturePass.h"

#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8TexturePipelineManager.h"
#include "engine/dx8/SgDX8TextureStage.h"

using namespace platform::d3d8;

void SgDX8TexturePass::Reset() {
    stageCount_ = 0;
    textureCount_ = 0;
    stages_.fill(nullptr);
    // The blend is dropped along with the stages.
    blend_ = nullptr;
}

bool SgDX8TexturePass::AddStage(SgDX8TextureStage* stage) {
    if (stage == nullptr || stageCount_ >= kMaxStages) {
        return false;
    }
    // Each stage learns its slot, which Apply and its colour arguments depend on.
    stage->stageIndex = stageCount_;
    stages_[stageCount_] = stage;
    // Stage 0 keeps its own colour arguments. Later stages combine with the running result, taking
    // their texture when they have one and the diffuse colour otherwise.
    if (stageCount_ != 0) {
        stage->colorArg2 = D3DTA_CURRENT;
        stage->colorArg1 = stage->GetTexture() != nullptr ? D3DTA_TEXTURE : D3DTA_DIFFUSE;
    }
    ++stageCount_;
    if (stage->GetTexture() != nullptr) {
        ++textureCount_;
    }
    return true;
}

// Returns 0 when nothing was added, 1 for the first only, 2 for the second only and 3 for both.
// The second joins the first only while the texture count before the call plus one is under the
// limit; with limit 2 and one texture already counted, the answer is 1.
std::uint32_t SgDX8TexturePass::AddStagePair(SgDX8TextureStage* first, SgDX8TextureStage* second,
                                             bool refuseSecondAlone, const SgDX8TexturePipelineManager&) {
    const std::uint32_t limit = SgDX8TexturePipelineManager::GetTextureLimit();
    const std::uint32_t before = textureCount_;
    if (before >= limit) {
        return 0;
    }
    if (first != nullptr) {
        if (!AddStage(first)) {
            return 0;
        }
        if (second != nullptr && before + 1 < limit && AddStage(second)) {
            return 3;
        }
        return 1;
    }
    // Without a first stage, the second is added alone unless refuseSecondAlone is set.
    if (second != nullptr && !refuseSecondAlone && AddStage(second)) {
        return 2;
    }
    return 0;
}

SgDX8TexturePass::Room SgDX8TexturePass::GetRoom(const SgDX8TexturePipelineManager&) const {
    const std::uint32_t stageLimit = SgDX8TexturePipelineManager::GetStageLimit();
    const std::uint32_t textureLimit = SgDX8TexturePipelineManager::GetTextureLimit();
    // Each count saturates at zero when the pass already reaches or exceeds its limit.
    return Room{stageLimit > stageCount_ ? stageLimit - stageCount_ : 0,
                textureLimit > textureCount_ ? textureLimit - textureCount_ : 0};
}

std::uint32_t SgDX8TexturePass::Apply(SgDX8TexturePipelineManager& pipeline) {
    // An empty pass answers kSkipPass; a filled one answers 0.
    if (stageCount_ == 0) {
        return kSkipPass;
    }
    for (std::uint32_t i = 0; i < stageCount_; ++i) {
        stages_[i]->Apply(pipeline);
    }
    const std::uint32_t limit = SgDX8TexturePipelineManager::GetStageLimit();
    if (stageCount_ < limit) {
        // Disabling the first unused stage ends the stage cascade there.
        SgDX8TextureStage::Disable(stageCount_, pipeline);
        // Stages past the last one may still carry a generated-coordinate index from an earlier
        // draw, which some devices check even on disabled stages.
        for (std::uint32_t n = stageCount_; n < limit; ++n) {
            pipeline.GetRenderState().SetTextureStageState(n, D3DTSS_TEXCOORDINDEX, n);
        }
    }
    return 0;
}
