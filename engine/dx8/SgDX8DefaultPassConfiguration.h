#pragma once
// The pass configuration used for every draw that brings none of its own: it turns the drawable's
// texturing property (base, dark, detail, gloss, glow, bump and decal maps) and the texture
// effects of its effect state (projected lights and shadows, each optionally clipped by a plane,
// an environment map and a fog map) into as few passes as the device's stage and texture limits
// allow, in the order lights, base and detail, dark, decals, shadows, environment with bump and
// gloss, glow, fog.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dx8/SgDX8PassConfiguration.h"
#include "engine/dx8/SgDX8TexturePass.h"
#include "engine/dx8/SgDX8TextureStage.h"

class SgTextureEffect;
class SgDX8TexturePipelineManager;

class SgDX8DefaultPassConfiguration : public SgDX8PassConfiguration {
public:
    static constexpr std::uint32_t kMaxMapStages = 8;
    static constexpr std::uint32_t kMaxEffects = 8;
    // The texture manager's format kind for a texture it cannot place on the device.
    static constexpr std::uint32_t kNoFormat = 14;

    // The pipeline manager outlives the configuration (it holds it).
    explicit SgDX8DefaultPassConfiguration(SgDX8TexturePipelineManager& pipeline);
    ~SgDX8DefaultPassConfiguration() override;

    std::uint32_t SetupPass(const SgDX8DrawContext&) override { return 0; }
    std::uint32_t FirstPass(const SgDX8DrawContext& draw) override;
    std::uint32_t NextPass(const SgDX8DrawContext& draw) override;
    std::uint32_t SetupDraw(const SgDX8DrawContext&) override { return 0; }
    std::uint32_t FinishDraw(const SgDX8DrawContext&) override { return 0; }
    std::uint32_t Activate() override;
    const SgDX8TexturePass* GetCurrentPass() const override;

    // Passes built by the last FirstPass (last pass index + 1).
    std::uint32_t GetPassCount() const { return lastPassIndex_ + 1; }
    const SgDX8TexturePass& GetPass(std::uint32_t index) const { return *passes_[index]; }
    // The shared 2 x 1 texture (black, then white) that clipped projected lights are multiplied by.
    SgTexture* GetClipTexture() const { return clipTexture_.Get(); }

private:
    struct EffectRecords {
        std::array<SgDX8TextureStage, kMaxEffects> stages;
        std::array<SgDX8TextureStage, kMaxEffects> clips;
        std::uint32_t count = 0;
    };

    // Pass building.
    void ResetPasses();
    SgDX8TexturePass& CurrentPass();
    void MoveToNextPass();
    SgDX8TexturePass& GetPassWithRoom(std::uint32_t textures, std::uint32_t stages);
    void StartNewPass();
    bool NeedsNewPass(std::uint32_t kind, std::uint32_t stages, std::uint32_t textures);
    void UpdateBlend();
    bool AddToPass(SgDX8TextureStage* stage, std::uint32_t textures, std::uint32_t stages);
    std::uint32_t AddPairToPass(SgDX8TextureStage* first, SgDX8TextureStage* second, bool refuseSecondAlone,
                                std::uint32_t textures, std::uint32_t stages);
    // AddToPass (1 texture, 1 stage), then the stage's operations; false when nothing was placed.
    bool Place(SgDX8TextureStage* stage);
    void SetStageOperations(SgDX8TextureStage* stage, bool forceFollowing);
    SgDX8TextureStage* MakeMapStage(SgTexture* texture, std::uint32_t clampMode, std::uint32_t filterMode,
                                    std::uint32_t kind, std::uint32_t textureSet, const void* source);

    // The steps of FirstPass.
    void PlaceBaseWithoutLights(SgDX8TextureStage* base, SgDX8TextureStage* detail, SgDX8TextureStage* dark,
                                bool useDiffuse);
    bool PlaceLights(SgDX8TextureStage* base, SgDX8TextureStage* detail, SgDX8TextureStage* dark, bool useDiffuse);
    bool PlaceShadows(const SgPropertyBundle* properties, SgDX8TextureStage* base, bool useDiffuse);
    void PlaceEnvironment(SgDX8TextureStage* bump, SgDX8TextureStage* gloss);

    // Effect gathering.
    void GatherEffects(const SgEffectState* state);
    bool MakeEffectStage(const SgTextureEffect* effect, SgDX8TextureStage& stage);
    void GenerateCoordinates(const SgTextureEffect& effect, SgDX8TextureStage& stage) const;
    void ComputeClipStage(const SgTextureEffect& effect, bool reversed, SgDX8TextureStage& clip) const;
    void MakeClipTexture();

    SgDX8TexturePipelineManager& pipeline_;
    std::uint32_t nextPassToApply_ = 0;
    std::uint32_t lastPassIndex_ = 0;
    // Index of the pass being filled or applied; -1 while there is none.
    int currentPass_ = -1;
    std::vector<std::unique_ptr<SgDX8TexturePass>> passes_;
    std::array<SgDX8TextureStage, kMaxMapStages> mapStages_;
    std::uint32_t mapStagesInUse_ = 0;
    SgDX8TextureStage defaultStage_;
    std::uint32_t effectStageCount_ = 0;
    std::array<SgDX8TextureStage, kMaxEffects> lights_;
    std::uint32_t lightCount_ = 0;
    EffectRecords clippedLights_;
    EffectRecords clippedShadows_;
    std::array<SgDX8TextureStage, kMaxEffects> shadows_;
    std::uint32_t shadowCount_ = 0;
    SgDX8TextureStage environment_;
    SgDX8TextureStage fog_;
    bool hasEnvironment_ = false;
    bool hasFog_ = false;
    std::uint32_t applyMode_ = 0;
    SgPointer<SgTexture> clipTexture_;
    // Held so that a freed state can never come back at the same address and pass for the last one.
    SgPointer<SgEffectState> lastEffectState_;
    bool gathered_ = false;
};
