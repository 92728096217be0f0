#pragma once
// Fog: the switch, the fog function, the depth and the fog colour.

#include <cstdint>

#include "engine/core/math/SgRGB.h"
#include "engine/core/properties/SgProperty.h"

class SgFogProperty : public SgProperty {
    SG_DECLARE_CLASS(SgFogProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = FOG;

    // Fog functions (flag bits 3-4).
    enum FogFunction : std::uint32_t {
        FOG_Z_LINEAR = 0,
        FOG_RANGE_SQ = 1,
        FOG_VERTEX_ALPHA = 2,
    };
    static constexpr const char* kFogFunctionNames[] = {"FOG_Z_LINEAR", "FOG_RANGE_SQ", "FOG_VERTEX_ALPHA"};

    // Fog off, FOG_Z_LINEAR, depth 1.0, black.
    SgFogProperty() = default;

    std::uint32_t GetType() const override { return kType; }

    // Flag bit 1.
    bool GetFog() const { return GetFlagBit(1); }
    void SetFog(bool on) { SetFlagBit(1, on); }
    // Flag bits 3-4; the value 3 names no function and is kept as it is.
    FogFunction GetFogFunction() const { return static_cast<FogFunction>(GetFlagField(3, 2)); }
    void SetFogFunction(FogFunction function) { SetFlagField(3, 2, function); }
    float GetDepth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }
    const SgRGB& GetFogColor() const { return color_; }
    void SetFogColor(const SgRGB& color) { color_ = color; }

    SgObject* CreateClone() override;
    // Record after the SgProperty part: depth (float), colour (r, g, b floats).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObjectNET comparison, flag bit 1, depth, flag bits 3-4 and colour.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header, "m_bFog", "m_fDepth", "m_uiFunc" and "m_color".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgFogProperty* copy);

private:
    float depth_ = 1.0f;
    SgRGB color_{0.0f, 0.0f, 0.0f};
};
