/*
 * Handles the flag word shared by every property, streaming it after the SgObjectNET part and
 * copying it on clone, and keeps one default object per property type. GetDefault builds the
 * defaults lazily on first use, each holding a reference taken here. ReleaseDefaults drops those
 * references at a time the program chooses, and a later GetDefault builds a fresh set.
 */
#include "engine/core/properties/SgProperty.h"

#include <array>
#include <utility>

#include "engine/animation/SgTimeController.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgDitherProperty.h"
#include "engine/core/properties/SgFogProperty.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgRendererSpecificProperty.h"
#include "engine/core/properties/SgShadeProperty.h"
#include "engine/core/properties/SgSpecularProperty.h"
#include "engine/core/properties/SgStencilProperty.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgWireframeProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"

namespace {

using MakeDefault = SgProperty* (*)();

// Each maker default-constructs one property type, so every table entry shares the MakeDefault
// signature.
template <class T>
SgProperty* Make() {
    return new T;
}

// One maker per type number.
constexpr std::array<MakeDefault, SgProperty::kTypeCount> kDefaultMakers = {
    &Make<SgAlphaProperty>,             // 0
    &Make<SgDitherProperty>,            // 1
    &Make<SgFogProperty>,               // 2
    &Make<SgMaterialProperty>,          // 3
    &Make<SgRendererSpecificProperty>,  // 4
    &Make<SgShadeProperty>,             // 5
    &Make<SgSpecularProperty>,          // 6
    &Make<SgStencilProperty>,           // 7
    &Make<SgTexturingProperty>,         // 8
    &Make<SgVertexColorProperty>,       // 9
    &Make<SgWireframeProperty>,         // 10
    &Make<SgZBufferProperty>,           // 11
};

// Plain pointers, each holding one reference: the defaults are released by ReleaseDefaults, never
// by a static destructor, whose order against the renderer list (which a material's destructor
// walks) is not fixed.
std::array<SgProperty*, SgProperty::kTypeCount> g_defaults{};
bool g_defaultsBuilt = false;

}  // namespace

void SgProperty::UpdateControllers(float time) {
    // Controllers form a singly linked list; each is updated once with the same time, in list
    // order.
    for (SgTimeController* controller = GetControllers(); controller != nullptr; controller = controller->GetNext()) {
        controller->Update(time);
    }
}

void SgProperty::LoadFromStream(SgStream& stream) {
    SgObjectNET::LoadFromStream(stream);
    stream.ReadUInt16(flags_);
}

void SgProperty::SaveToStream(SgStream& stream) {
    SgObjectNET::SaveToStream(stream);
    stream.WriteUInt16(flags_);
}

void SgProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgObjectNET::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}

void SgProperty::CopyMembersTo(SgProperty* copy) {
    SgObjectNET::CopyMembersTo(copy);
    copy->flags_ = flags_;
}

SgProperty* SgProperty::GetDefault(std::uint32_t type) {
    if (!g_defaultsBuilt) {
        CreateDefaults();
    }
    // Types at or past kTypeCount get null rather than reading past the table.
    return type < kTypeCount ? g_defaults[type] : nullptr;
}

void SgProperty::CreateDefaults() {
    for (std::uint32_t type = 0; type < kTypeCount; ++type) {
        // Slots already filled, or whose maker is null, are skipped, so a repeated call only fills
        // gaps.
        if (g_defaults[type] == nullptr && kDefaultMakers[type] != nullptr) {
            SgProperty* property = kDefaultMakers[type]();
            property->IncRefCount();
            g_defaults[type] = property;
        }
    }
    g_defaultsBuilt = true;
}

void SgProperty::ReleaseDefaults() {
    // The flag is cleared first, and each slot is set to null before its reference is dropped, so
    // anything the release sets off finds no stale default.
    g_defaultsBuilt = false;
    for (SgProperty*& property : g_defaults) {
        if (property != nullptr) {
            std::exchange(property, nullptr)->DecRefCount();
        }
    }
}
