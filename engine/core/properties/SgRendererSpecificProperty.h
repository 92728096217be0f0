#pragma once
// SgRendererSpecificProperty: a slot for data that a renderer attaches to a drawable; the property
// owns the data. Renderer data is never stored in files nor copied by clones.

#include <cstdint>
#include <memory>

#include "engine/core/properties/SgProperty.h"

class SgRendererSpecificProperty : public SgProperty {
    SG_DECLARE_CLASS(SgRendererSpecificProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = RENDERER_SPECIFIC;

    // Base of the objects a renderer keeps here; deleted through its virtual destructor.
    class RendererData {
    public:
        virtual ~RendererData() = default;
    };

    // No renderer data.
    SgRendererSpecificProperty() = default;
    // Deletes the renderer data.
    ~SgRendererSpecificProperty() override;

    std::uint32_t GetType() const override { return kType; }

    // The data, or null.
    RendererData* GetRendererData() const { return data_.get(); }
    // Takes ownership of `data` (null allowed); the data held before is deleted.
    void SetRendererData(std::unique_ptr<RendererData> data) { data_ = std::move(data); }

    // A copy without renderer data.
    SgObject* CreateClone() override;
    // The SgObjectNET comparison only. The record is the SgProperty record alone.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines and the class header.
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::unique_ptr<RendererData> data_;
};
