#pragma once
// The device material of each engine material, refilled only when the material's revision changes
// and sent only when the material drawn differs from the one last sent.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/d3d8/D3D8.h"

class SgMaterialProperty;

class SgDX8MaterialManager {
public:
    // One engine material's device material and the revision it was filled from.
    struct Record {
        platform::d3d8::D3DMATERIAL8 material{};
        std::uint32_t revision = 0;
    };

    SgDX8MaterialManager();
    ~SgDX8MaterialManager();

    // Makes the record of `material` current, filling it first when new or when the material's
    // revision changed; true when it was filled. Null changes nothing.
    bool SetMaterial(const SgMaterialProperty* material);
    // Sends the current record when it changed since it was last sent.
    void ApplyMaterial(platform::d3d8::IDirect3DDevice8& device);
    // Forgets the record of a material that goes away.
    void RemoveMaterial(const SgMaterialProperty* material);
    // Forgets every record, then makes the default material current so that it is sent with the
    // next draw.
    void Reset();

    // The record current now, or null.
    const Record* GetCurrent() const { return current_; }
    std::size_t GetRecordCount() const { return records_.size(); }

private:
    std::unordered_map<std::uint32_t, std::unique_ptr<Record>> records_;
    Record* current_ = nullptr;
    bool changed_ = false;
};
