#pragma once
// How one draw becomes passes of texture stages. The pipeline manager drives the configuration
// that is current: SetupDraw, FirstPass (builds the passes), NextPass once per pass (applies it),
// FinishDraw. A drawable can bring its own configuration in its renderer-specific property.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/core/object/SgRefObject.h"
#include "engine/core/properties/SgRendererSpecificProperty.h"

class SgEffectState;
class SgPropertyBundle;
class SgDX8TexturePass;

// What the draw path knows of the draw it asks passes for.
struct SgDX8DrawContext {
    const SgPropertyBundle* properties = nullptr;
    const SgEffectState* effects = nullptr;
    bool lighting = false;
    // Texture-coordinate sets of the geometry.
    std::uint32_t textureSets = 0;
};

class SgDX8PassConfiguration : public SgRefObject {
public:
    // Pass-word bits: the low 16 bits count the passes after this one.
    static constexpr std::uint32_t kPassesLeftMask = 0xFFFF;
    static constexpr std::uint32_t kSkipVertexBlending = 0x400000;
    static constexpr std::uint32_t kSkipTransforms = 0x800000;
    static constexpr std::uint32_t kSkipPassSetup = 0x1000000;
    static constexpr std::uint32_t kSkipPacking = 0x2000000;
    static constexpr std::uint32_t kSkipVertexShader = 0x4000000;
    static constexpr std::uint32_t kSkipPixelShader = 0x8000000;
    static constexpr std::uint32_t kSkipLights = 0x10000000;
    static constexpr std::uint32_t kSkipStreams = 0x20000000;
    static constexpr std::uint32_t kSkipPass = 0x40000000;
    // First-pass word: three passes or more, none of them clipped.
    static constexpr std::uint32_t kManyPlainPasses = 0x80000000;

    virtual std::uint32_t SetupPass(const SgDX8DrawContext& draw) = 0;
    // Builds the passes of the draw; the first-pass word.
    virtual std::uint32_t FirstPass(const SgDX8DrawContext& draw) = 0;
    // Applies the next pass; its pass word, 0 when no pass is left.
    virtual std::uint32_t NextPass(const SgDX8DrawContext& draw) = 0;
    virtual std::uint32_t SetupDraw(const SgDX8DrawContext& draw) = 0;
    virtual std::uint32_t FinishDraw(const SgDX8DrawContext& draw) = 0;
    // Forgets every texture effect gathered so far.
    virtual std::uint32_t Activate() = 0;
    // The pass most recently applied by NextPass, or null.
    virtual const SgDX8TexturePass* GetCurrentPass() const = 0;
};

// Renderer data that makes a drawable use its own pass configuration.
class SgDX8PassConfigurationData : public SgRendererSpecificProperty::RendererData {
public:
    explicit SgDX8PassConfigurationData(SgDX8PassConfiguration* configuration) : configuration_(configuration) {}
    SgDX8PassConfiguration* GetConfiguration() const { return configuration_.Get(); }

private:
    SgPointer<SgDX8PassConfiguration> configuration_;
};
