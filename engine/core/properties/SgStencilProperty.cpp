#include "engine/core/properties/SgStencilProperty.h"

#include <iterator>

#include "engine/core/object/SgStream.h"

namespace {

// Casts any stored number to the enum unchecked, so a stored 9 becomes a TestFunction value that
// has no name in the table.
template <class Enum>
void ReadEnum(SgStream& stream, Enum& value) {
    std::uint32_t raw = 0;
    stream.ReadUInt32(raw);
    value = static_cast<Enum>(raw);
}

// N is deduced from the table itself, so the count given to SgViewerStringEnum always matches the
// table: 8 for test functions, 6 for actions, 4 for draw modes.
template <std::size_t N>
std::string EnumLine(const char* name, std::uint32_t value, const char* const (&names)[N]) {
    return SgViewerStringEnum(name, value, names, static_cast<std::uint32_t>(N));
}

}  // namespace

SgObject* SgStencilProperty::CreateClone() {
    auto* copy = new SgStencilProperty;
    CopyMembersTo(copy);
    return copy;
}

void SgStencilProperty::CopyMembersTo(SgStencilProperty* copy) {
    SgProperty::CopyMembersTo(copy);
    copy->enabled_ = enabled_;
    copy->test_ = test_;
    copy->reference_ = reference_;
    copy->mask_ = mask_;
    copy->failAction_ = failAction_;
    copy->zFailAction_ = zFailAction_;
    copy->passAction_ = passAction_;
    copy->drawMode_ = drawMode_;
}

void SgStencilProperty::LoadFromStream(SgStream& stream) {
    SgProperty::LoadFromStream(stream);
    stream.ReadUInt8(enabled_);
    ReadEnum(stream, test_);
    stream.ReadUInt32(reference_);
    stream.ReadUInt32(mask_);
    ReadEnum(stream, failAction_);
    ReadEnum(stream, zFailAction_);
    ReadEnum(stream, passAction_);
    // For a file of version 0x03010000 the test fails, and drawMode_ keeps its value, which is
    // DRAW_CCW_OR_BOTH on a fresh object.
    if (stream.GetVersion() >= kDrawModeVersion) {
        ReadEnum(stream, drawMode_);
    }
}

void SgStencilProperty::SaveToStream(SgStream& stream) {
    SgProperty::SaveToStream(stream);
    // The enabled field goes out as one byte, to match ReadUInt8 in LoadFromStream; the seven
    // fields after it take 4 bytes each.
    stream.WriteUInt8(enabled_);
    stream.WriteUInt32(test_);
    stream.WriteUInt32(reference_);
    stream.WriteUInt32(mask_);
    stream.WriteUInt32(failAction_);
    stream.WriteUInt32(zFailAction_);
    stream.WriteUInt32(passAction_);
    stream.WriteUInt32(drawMode_);
}

bool SgStencilProperty::IsEqualTo(const SgObject* other) const {
    if (!SgObjectNET::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgStencilProperty*>(other);
    // Mask and reference are compared in full, including the bits above the stencil buffer's
    // depth.
    return enabled_ == o->enabled_ && test_ == o->test_ && reference_ == o->reference_ && mask_ == o->mask_ &&
           failAction_ == o->failAction_ && zFailAction_ == o->zFailAction_ && passAction_ == o->passAction_ &&
           drawMode_ == o->drawMode_;
}

void SgStencilProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU8("m_bEnable", enabled_));
    lines.push_back(SgViewerStringU32("m_uiRef", reference_));
    lines.push_back(SgViewerStringU32("m_uiMask", mask_));
    lines.push_back(EnumLine("m_eTest", test_, kTestFunctionNames));
    lines.push_back(EnumLine("m_eFailAct", failAction_, kActionNames));
    lines.push_back(EnumLine("m_eZFailAct", zFailAction_, kActionNames));
    lines.push_back(EnumLine("m_ePassAct", passAction_, kActionNames));
    lines.push_back(EnumLine("m_eDrawMode", drawMode_, kDrawModeNames));
}
