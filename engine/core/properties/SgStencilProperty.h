#pragma once
// Stencil testing: switch, test function, reference, mask, the three actions and the draw mode.

#include <cstdint>

#include "engine/core/properties/SgProperty.h"

class SgStencilProperty : public SgProperty {
    SG_DECLARE_CLASS(SgStencilProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = STENCIL;
    // Files from this version on store the draw mode.
    static constexpr std::uint32_t kDrawModeVersion = 0x03010001;  // 3.1.0.1

    // Test functions. The numbering differs from the z-buffer's and is part of the file format.
    enum TestFunction : std::uint32_t {
        TEST_NEVER = 0,
        TEST_LESS = 1,
        TEST_EQUAL = 2,
        TEST_LESSEQUAL = 3,
        TEST_GREATER = 4,
        TEST_NOTEQUAL = 5,
        TEST_GREATEREQUAL = 6,
        TEST_ALWAYS = 7,
    };
    static constexpr const char* kTestFunctionNames[] = {
        "TEST_NEVER",   "TEST_LESS",     "TEST_EQUAL",        "TEST_LESSEQUAL",
        "TEST_GREATER", "TEST_NOTEQUAL", "TEST_GREATEREQUAL", "TEST_ALWAYS",
    };
    enum Action : std::uint32_t {
        ACTION_KEEP = 0,
        ACTION_ZERO = 1,
        ACTION_REPLACE = 2,
        ACTION_INCREMENT = 3,
        ACTION_DECREMENT = 4,
        ACTION_INVERT = 5,
    };
    static constexpr const char* kActionNames[] = {
        "ACTION_KEEP", "ACTION_ZERO", "ACTION_REPLACE", "ACTION_INCREMENT", "ACTION_DECREMENT", "ACTION_INVERT",
    };
    enum DrawMode : std::uint32_t {
        DRAW_CCW_OR_BOTH = 0,
        DRAW_CCW = 1,
        DRAW_CW = 2,
        DRAW_BOTH = 3,
    };
    static constexpr const char* kDrawModeNames[] = {"DRAW_CCW_OR_BOTH", "DRAW_CCW", "DRAW_CW", "DRAW_BOTH"};

    // Disabled, TEST_GREATER, reference 0, mask 0xFFFFFFFF, keep on fail and z-fail, increment on
    // pass, DRAW_CCW_OR_BOTH.
    SgStencilProperty() = default;

    std::uint32_t GetType() const override { return kType; }

    // Values outside the enumerations are kept as they are; the renderer decides what they mean.
    std::uint8_t GetEnabled() const { return enabled_; }
    void SetEnabled(std::uint8_t enabled) { enabled_ = enabled; }
    TestFunction GetTestFunction() const { return test_; }
    void SetTestFunction(TestFunction function) { test_ = function; }
    std::uint32_t GetReference() const { return reference_; }
    void SetReference(std::uint32_t reference) { reference_ = reference; }
    std::uint32_t GetMask() const { return mask_; }
    void SetMask(std::uint32_t mask) { mask_ = mask; }
    Action GetFailAction() const { return failAction_; }
    void SetFailAction(Action action) { failAction_ = action; }
    Action GetZFailAction() const { return zFailAction_; }
    void SetZFailAction(Action action) { zFailAction_ = action; }
    Action GetPassAction() const { return passAction_; }
    void SetPassAction(Action action) { passAction_ = action; }
    DrawMode GetDrawMode() const { return drawMode_; }
    void SetDrawMode(DrawMode mode) { drawMode_ = mode; }

    SgObject* CreateClone() override;
    // Record after the SgProperty part: enabled (1 byte); test function, reference, mask, fail,
    // z-fail and pass action (4 bytes each); draw mode (4 bytes, files of 3.1.0.1 and later).
    void LoadFromStream(SgStream& stream) override;
    // Always writes the draw mode.
    void SaveToStream(SgStream& stream) override;
    // The SgObjectNET comparison and all eight fields.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header, "m_bEnable", "m_uiRef", "m_uiMask", "m_eTest",
    // "m_eFailAct", "m_eZFailAct", "m_ePassAct" and "m_eDrawMode".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgStencilProperty* copy);

private:
    std::uint8_t enabled_ = 0;
    TestFunction test_ = TEST_GREATER;
    std::uint32_t reference_ = 0;
    std::uint32_t mask_ = 0xFFFFFFFFu;
    Action failAction_ = ACTION_KEEP;
    Action zFailAction_ = ACTION_KEEP;
    Action passAction_ = ACTION_INCREMENT;
    DrawMode drawMode_ = DRAW_CCW_OR_BOTH;
};
