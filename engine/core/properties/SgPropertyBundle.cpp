/*
 * Fills and changes the twelve counted property slots of a bundle. Construction loads every kind's
 * default. SetProperty checks the slot number against the property's own kind before storing.
 * ApplyProperty routes a property to its own slot, and CommitMaterialChange reaches the material
 * slot.
 */
#include "engine/core/properties/SgPropertyBundle.h"

#include "engine/core/properties/SgMaterialProperty.h"

SgPropertyBundle::SgPropertyBundle() { ResetToDefaults(); }

// Copying the array gives each counted pointer its own reference, while the SgRefObject base is
// default-built rather than copied from `other`.
SgPropertyBundle::SgPropertyBundle(const SgPropertyBundle& other) : SgRefObject(), slots_(other.slots_) {}

SgPropertyBundle::~SgPropertyBundle() = default;

void SgPropertyBundle::ResetToDefaults() {
    for (std::uint32_t type = 0; type < kSlotCount; ++type) {
        slots_[type] = SgProperty::GetDefault(type);
    }
}

bool SgPropertyBundle::SetProperty(std::uint32_t type, SgProperty* property) {
    // A shade property (type 5) offered for slot 3 returns false here, and the slot keeps its
    // property.
    if (type >= kSlotCount || (property != nullptr && property->GetType() != type)) {
        return false;
    }
    slots_[type] = property;
    return true;
}

void SgPropertyBundle::ApplyProperty(SgProperty* property) {
    if (property != nullptr) {
        SetProperty(property->GetType(), property);
    }
}

SgMaterialProperty* SgPropertyBundle::CommitMaterialChange() {
    auto* material = static_cast<SgMaterialProperty*>(slots_[SgProperty::MATERIAL].Get());
    if (material != nullptr) {
        material->CommitChange();
    }
    return material;
}
