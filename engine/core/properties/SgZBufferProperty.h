#pragma once
// Depth buffering: the depth-test and depth-write switches and the test function.

#include <cstdint>

#include "engine/core/properties/SgProperty.h"

class SgZBufferProperty : public SgProperty {
    SG_DECLARE_CLASS(SgZBufferProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = ZBUFFER;

    // Test functions. The numbering differs from the stencil's and is part of the file format.
    enum TestFunction : std::uint32_t {
        TEST_ALWAYS = 0,
        TEST_LESS = 1,
        TEST_EQUAL = 2,
        TEST_LESSEQUAL = 3,
        TEST_GREATER = 4,
        TEST_NOTEQUAL = 5,
        TEST_GREATEREQUAL = 6,
        TEST_NEVER = 7,
    };
    static constexpr const char* kTestFunctionNames[] = {
        "TEST_ALWAYS",  "TEST_LESS",     "TEST_EQUAL",        "TEST_LESSEQUAL",
        "TEST_GREATER", "TEST_NOTEQUAL", "TEST_GREATEREQUAL", "TEST_NEVER",
    };

    // Test and write off, TEST_LESSEQUAL.
    SgZBufferProperty() = default;

    std::uint32_t GetType() const override { return kType; }

    // Flag bit 0.
    bool GetZBufferTest() const { return GetFlagBit(0); }
    void SetZBufferTest(bool on) { SetFlagBit(0, on); }
    // Flag bit 1.
    bool GetZBufferWrite() const { return GetFlagBit(1); }
    void SetZBufferWrite(bool on) { SetFlagBit(1, on); }
    // Not stored in files: a loaded property tests with TEST_LESSEQUAL until code changes it.
    TestFunction GetTestFunction() const { return test_; }
    void SetTestFunction(TestFunction function) { test_ = function; }

    // The record is the SgProperty record alone.
    SgObject* CreateClone() override;
    // The SgObjectNET comparison, flag bits 0 and 1 and the test function.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header, "m_bZTest", "m_bZWrite" and "m_eTest".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgZBufferProperty* copy);

private:
    TestFunction test_ = TEST_LESSEQUAL;
};
