#pragma once
// Alpha blending and alpha testing: the blend switch, source and destination blend functions, the
// test switch, test function and test reference.

#include <cstdint>

#include "engine/core/properties/SgProperty.h"

class SgAlphaProperty : public SgProperty {
    SG_DECLARE_CLASS(SgAlphaProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = ALPHA;

    // Blend functions, the same numbering for source and destination (4 bits each in the flags).
    enum AlphaFunction : std::uint32_t {
        ALPHA_ONE = 0,
        ALPHA_ZERO = 1,
        ALPHA_SRCCOLOR = 2,
        ALPHA_INVSRCCOLOR = 3,
        ALPHA_DESTCOLOR = 4,
        ALPHA_INVDESTCOLOR = 5,
        ALPHA_SRCALPHA = 6,
        ALPHA_INVSRCALPHA = 7,
        ALPHA_DESTALPHA = 8,
        ALPHA_INVDESTALPHA = 9,
        ALPHA_SRCALPHASAT = 10,
    };
    static constexpr const char* kAlphaFunctionNames[] = {
        "ALPHA_ONE",       "ALPHA_ZERO",         "ALPHA_SRCCOLOR",    "ALPHA_INVSRCCOLOR",
        "ALPHA_DESTCOLOR", "ALPHA_INVDESTCOLOR", "ALPHA_SRCALPHA",    "ALPHA_INVSRCALPHA",
        "ALPHA_DESTALPHA", "ALPHA_INVDESTALPHA", "ALPHA_SRCALPHASAT",
    };
    // Flags of a new property: blending off, ALPHA_SRCALPHA, ALPHA_INVSRCALPHA, test off,
    // test function 0.
    static constexpr std::uint16_t kDefaultFlags = 0x00EC;

    SgAlphaProperty() : SgProperty(kDefaultFlags) {}

    std::uint32_t GetType() const override { return kType; }

    // Bit 0.
    bool GetAlphaBlending() const { return GetFlagBit(0); }
    void SetAlphaBlending(bool on) { SetFlagBit(0, on); }
    // Bits 1-4; values above 15 are cut to 4 bits. Values 11-15 are kept as they are.
    AlphaFunction GetSrcBlendMode() const { return static_cast<AlphaFunction>(GetFlagField(1, 4)); }
    void SetSrcBlendMode(AlphaFunction function) { SetFlagField(1, 4, function); }
    // Bits 5-8.
    AlphaFunction GetDestBlendMode() const { return static_cast<AlphaFunction>(GetFlagField(5, 4)); }
    void SetDestBlendMode(AlphaFunction function) { SetFlagField(5, 4, function); }
    // Bit 9.
    bool GetAlphaTesting() const { return GetFlagBit(9); }
    void SetAlphaTesting(bool on) { SetFlagBit(9, on); }
    // Bits 10-12: a comparison 0-7 that the renderer maps to the device's functions.
    std::uint32_t GetTestMode() const { return GetFlagField(10, 3); }
    void SetTestMode(std::uint32_t mode) { SetFlagField(10, 3, mode); }
    std::uint8_t GetTestRef() const { return testRef_; }
    void SetTestRef(std::uint8_t reference) { testRef_ = reference; }

    SgObject* CreateClone() override;
    // Record after the SgProperty part: the test reference (1 byte).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObjectNET comparison, flag bits 0-12 and the test reference (bits 13-15 are unused).
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header, "m_bAlpha" and "m_destBlend".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgAlphaProperty* copy);

private:
    std::uint8_t testRef_ = 0;
};
