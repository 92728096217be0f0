#pragma once
// How vertex colours take part in lighting: which material colours they replace and which light
// terms apply.

#include <cstdint>

#include "engine/core/properties/SgProperty.h"

class SgVertexColorProperty : public SgProperty {
    SG_DECLARE_CLASS(SgVertexColorProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = VERTEX_COLOR;

    enum SourceMode : std::uint32_t {
        SOURCE_IGNORE = 0,
        SOURCE_EMISSIVE = 1,
        SOURCE_AMB_DIFF = 2,
    };
    static constexpr const char* kSourceModeNames[] = {"SOURCE_IGNORE", "SOURCE_EMISSIVE", "SOURCE_AMB_DIFF"};
    enum LightingMode : std::uint32_t {
        LIGHTING_E = 0,
        LIGHTING_E_A_D = 1,
    };
    static constexpr const char* kLightingModeNames[] = {"LIGHTING_E", "LIGHTING_E_A_D"};

    // SOURCE_IGNORE, LIGHTING_E_A_D.
    SgVertexColorProperty() = default;

    std::uint32_t GetType() const override { return kType; }

    // Values outside the enumerations are kept as they are.
    SourceMode GetSourceMode() const { return source_; }
    void SetSourceMode(SourceMode mode) { source_ = mode; }
    LightingMode GetLightingMode() const { return lighting_; }
    void SetLightingMode(LightingMode mode) { lighting_ = mode; }

    SgObject* CreateClone() override;
    // Record after the SgProperty part: source, lighting (4 bytes each).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObjectNET comparison, source and lighting (not the flags).
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header, "m_eSource" and "m_eLighting".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgVertexColorProperty* copy);

private:
    SourceMode source_ = SOURCE_IGNORE;
    LightingMode lighting_ = LIGHTING_E_A_D;
};
