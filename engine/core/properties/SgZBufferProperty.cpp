/*
 * Clones, compares and describes the depth-buffer property. The two switches live in flag bits 0
 * and 1 of the inherited flags, and the test function is the one member of its own, so the member
 * copy and the comparison each handle it on top of the inherited work.
 */
#include "engine/core/properties/SgZBufferProperty.h"

#include <iterator>

SgObject* SgZBufferProperty::CreateClone() {
    auto* copy = new SgZBufferProperty;
    CopyMembersTo(copy);
    return copy;
}

void SgZBufferProperty::CopyMembersTo(SgZBufferProperty* copy) {
    SgProperty::CopyMembersTo(copy);
    // The test function is copied by hand because the inherited copy carries only the flags.
    copy->test_ = test_;
}

bool SgZBufferProperty::IsEqualTo(const SgObject* other) const {
    if (!SgObjectNET::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgZBufferProperty*>(other);
    return GetZBufferTest() == o->GetZBufferTest() && GetZBufferWrite() == o->GetZBufferWrite() && test_ == o->test_;
}

void SgZBufferProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bZTest", GetZBufferTest()));
    lines.push_back(SgViewerStringBool("m_bZWrite", GetZBufferWrite()));
    // The bound passed for the name look-up is the table's own length, eight here.
    lines.push_back(SgViewerStringEnum("m_eTest", test_, kTestFunctionNames,
                                       static_cast<std::uint32_t>(std::size(kTestFunctionNames))));
}
