/*
 * Keeps one device material per engine material index and sends the device only what changed.
 * SetMaterial refills a record when its kept revision differs from the material's, and switches
 * `current_`; either of these sets `changed_`. ApplyMaterial then sends the current record once
 * and clears the flag.
 */
#include "engine/dx8/SgDX8MaterialManager.h"

#include "engine/core/properties/SgMaterialProperty.h"

using namespace platform::d3d8;

namespace {

// The default material's values (those of a new material), filed under index 0, which no
// material takes; no engine object is kept alive for it.
constexpr std::uint32_t kDefaultIndex = 0;

D3DMATERIAL8 DefaultMaterial() {
    D3DMATERIAL8 m;
    m.Diffuse = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1.0f};
    m.Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1.0f};
    m.Specular = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
    m.Emissive = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
    m.Power = SgMaterialProperty::kDefaultShininess;
    return m;
}

}  // namespace

SgDX8MaterialManager::SgDX8MaterialManager() = default;
SgDX8MaterialManager::~SgDX8MaterialManager() = default;

bool SgDX8MaterialManager::SetMaterial(const SgMaterialProperty* material) {
    if (material == nullptr) {
        return false;
    }
    // Indexing makes an empty slot for an unseen material index, which then gets a record of
    // revision 0.
    std::unique_ptr<Record>& slot = records_[material->GetIndex()];
    if (slot == nullptr) {
        slot = std::make_unique<Record>();
    }
    Record* record = slot.get();
    bool filled = false;
    if (record->revision != material->GetRevision()) {
        const float alpha = material->GetAlpha();
        const auto value = [alpha](const SgRGB& c) { return D3DCOLORVALUE{c.r, c.g, c.b, alpha}; };
        record->revision = material->GetRevision();
        record->material.Diffuse = value(material->GetDiffuseColor());
        record->material.Ambient = value(material->GetAmbientColor());
        record->material.Specular = value(material->GetSpecularColor());
        record->material.Emissive = value(material->GetEmittance());
        record->material.Power = material->GetShininess();
        changed_ = true;
        filled = true;
    }
    if (record != current_) {
        current_ = record;
        changed_ = true;
    }
    return filled;
}

void SgDX8MaterialManager::ApplyMaterial(IDirect3DDevice8& device) {
    // With no current record nothing is sent and `changed_` stays set, so the next current record
    // is sent.
    if (changed_ && current_ != nullptr) {
        changed_ = false;
        device.SetMaterial(&current_->material);
    }
}

void SgDX8MaterialManager::RemoveMaterial(const SgMaterialProperty* material) {
    if (material == nullptr) {
        return;
    }
    const auto found = records_.find(material->GetIndex());
    if (found == records_.end()) {
        return;
    }
    // Clearing `current_` keeps ApplyMaterial from sending a freed record.
    if (found->second.get() == current_) {
        current_ = nullptr;
    }
    records_.erase(found);
}

void SgDX8MaterialManager::Reset() {
    records_.clear();
    auto record = std::make_unique<Record>();
    record->material = DefaultMaterial();
    current_ = record.get();
    records_[kDefaultIndex] = std::move(record);
    // Set so the default is sent on the next ApplyMaterial, even when the device already had a
    // material.
    changed_ = true;
}
